#!/usr/bin/env python3
"""The baseline a user would script instead of Tarnwick: read a semicolon list
with Python's csv module and count repeated (number, country, locale) triples
with a set. The benchmark lists have no locale column, so the locale is empty.

usage: dedupe_baseline.py LIST
"""
import csv
import sys


def main():
    seen, repeats, rows = set(), 0, 0
    with open(sys.argv[1], newline="", encoding="utf-8") as list_file:
        reader = csv.reader(list_file, delimiter=";")
        next(reader)  # the header
        for row in reader:
            rows += 1
            key = (row[0], row[1].upper(), "")  # no locale column
            if key in seen:
                repeats += 1
            else:
                seen.add(key)
    print(rows, repeats)


if __name__ == "__main__":
    main()
