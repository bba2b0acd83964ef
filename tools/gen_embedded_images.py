#!/usr/bin/env python3
"""Compiles the program's PNG pictures into it as Base64 text.

usage: gen_embedded_images.py OUTPUT HEADER PNG...

Writes OUTPUT, which includes HEADER (where EmbeddedImage and both symbols are
declared) and defines `const EmbeddedImage kEmbeddedImages[]`, one
{name, base64} entry per PNG sorted by name, the name being the file name
without its extension, and `const std::size_t kEmbeddedImageCount`.
"""
import base64
import os
import re
import sys

LINE_LENGTH = 88  # Base64 characters per string literal line


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    target, header = sys.argv[1:3]
    images = []
    for path in sys.argv[3:]:
        with open(path, "rb") as image_file:
            text = base64.b64encode(image_file.read()).decode("ascii")
        images.append((os.path.splitext(os.path.basename(path))[0], text))
    images.sort()
    for name, _ in images:
        if not re.fullmatch(r"[A-Za-z0-9_.-]+", name):
            sys.exit(f"gen_embedded_images.py: {name!r} is not a usable picture name")
    names = [name for name, _ in images]
    duplicates = sorted({name for name in names if names.count(name) > 1})
    if duplicates:
        sys.exit(f"gen_embedded_images.py: more than one picture named {', '.join(duplicates)}")
    # A final empty entry keeps the array non-empty when no picture is given;
    # the count does not include it.
    entries = []
    for name, text in images:
        lines = [text[start:start + LINE_LENGTH] for start in range(0, len(text), LINE_LENGTH)]
        entries.append(f'    {{"{name}",\n' + "\n".join(f'     "{line}"' for line in lines) + "},")
    entries.append("    {nullptr, nullptr},")
    with open(target, "w", encoding="utf-8") as out:
        out.write(f"// Generated from {len(images)} PNG files by tools/gen_embedded_images.py."
                  " Do not edit.\n")
        out.write(f'#include "{header}"\n\n')
        out.write("const EmbeddedImage kEmbeddedImages[] = {\n")
        out.write("\n".join(entries))
        out.write("\n};\n")
        out.write(f"const std::size_t kEmbeddedImageCount = {len(images)};\n")


if __name__ == "__main__":
    main()
