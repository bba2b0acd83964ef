#!/usr/bin/python3
"""The offline check as users could script it: Python's csv module and
Debian's python3-phonenumbers (the phone-number library's data of the same
version), one process. Checks the number of every data line of a list like
the benchmark's: parsed with the country column as its region when the
library knows that region, then valid or not, its line type and region.
Prints the counts.

usage: offline_baseline.py LIST
"""
import csv
import sys

import phonenumbers


def main():
    regions = phonenumbers.SUPPORTED_REGIONS
    valid = invalid = 0
    types = {}
    with open(sys.argv[1], encoding="utf-8", newline="") as source:
        rows = csv.reader(source, delimiter=";")
        next(rows, None)
        for row in rows:
            region = row[1] if len(row) > 1 and row[1] in regions else None
            try:
                number = phonenumbers.parse(row[0], region)
            except phonenumbers.NumberParseException:
                invalid += 1
                continue
            if not phonenumbers.is_valid_number(number):
                invalid += 1
                continue
            valid += 1
            number_type = phonenumbers.number_type(number)
            types[number_type] = types.get(number_type, 0) + 1
            phonenumbers.region_code_for_number(number)
    print("valid %d invalid %d types %d" % (valid, invalid, len(types)))


if __name__ == "__main__":
    main()
