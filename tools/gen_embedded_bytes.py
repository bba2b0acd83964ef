#!/usr/bin/env python3
"""Compiles a data file into the program as a C++ byte array.

usage: gen_embedded_bytes.py INPUT OUTPUT HEADER DATA_SYMBOL SIZE_SYMBOL

Writes OUTPUT, which includes HEADER (where both symbols are declared) and
defines `const unsigned char DATA_SYMBOL[]` and `const std::size_t SIZE_SYMBOL`.
"""
import os
import sys


def main():
    source, target, header, data_symbol, size_symbol = sys.argv[1:6]
    with open(source, "rb") as data_file:
        data = data_file.read()
    rows = []
    for start in range(0, len(data), 16):
        rows.append("    " + ", ".join(f"0x{b:02X}" for b in data[start:start + 16]) + ",")
    # A final zero byte keeps the array non-empty for an empty input; the size
    # does not count it.
    rows.append("    0x00,")
    with open(target, "w", encoding="utf-8") as out:
        out.write(f"// Generated from {os.path.basename(source)} by tools/gen_embedded_bytes.py."
                  " Do not edit.\n")
        out.write(f'#include "{header}"\n\n')
        out.write(f"const unsigned char {data_symbol}[] = {{\n")
        out.write("\n".join(rows))
        out.write("\n};\n")
        out.write(f"const std::size_t {size_symbol} = {len(data)};\n")


if __name__ == "__main__":
    main()
