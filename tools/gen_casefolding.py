#!/usr/bin/env python3
"""Generates the framework's case-folding table from the Unicode CaseFolding.txt.

Writes every Basic Multilingual Plane entry with its status letter; the string
utilities take only the C and F entries (full case folding) into their map.
"""
import sys


def entries(path):
    with open(path, encoding="utf-8") as source:
        for line in source:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            code, status, mapping = [f.strip() for f in line.split(";")[:3]]
            code = int(code, 16)
            if code > 0xFFFF:
                continue
            folded = [int(u, 16) for u in mapping.split()]
            if any(u > 0xFFFF for u in folded):
                continue
            yield code, status, folded


def main():
    source, target = sys.argv[1], sys.argv[2]
    rows = []
    for code, status, folded in entries(source):
        units = ", ".join(f"0x{u:04X}" for u in folded + [0] * (3 - len(folded)))
        rows.append(f"    {{0x{code:04X}, '{status}', {len(folded)}, {{{units}}}}},")
    with open(target, "w", encoding="utf-8") as out:
        out.write("// Generated from CaseFolding.txt by tools/gen_casefolding.py. Do not edit.\n")
        out.write('#include "FWCaseFolding.h"\n\n')
        out.write("const FWCaseFoldingEntry kFWCaseFoldingTable[] = {\n")
        out.write("\n".join(rows))
        out.write("\n};\n")
        out.write(f"const unsigned kFWCaseFoldingTableSize = {len(rows)};\n")


if __name__ == "__main__":
    main()
