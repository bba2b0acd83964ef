#!/usr/bin/env python3
"""Writes a deterministic benchmark phone list.

Semicolon-separated, header "Phone;Country;Name", CR LF line breaks, numbers
like "+49 301 1234567", country texts mixing ISO codes, numeric codes and
names, and about 3% of the lines repeating an earlier number and country.

usage: make_list.py LINES OUTPUT [SEED]
"""
import random
import sys

COUNTRIES = ["DE", "AT", "CH", "US", "GB", "FR", "NL", "276", "040", "840",
             "Germany", "Austria", "France", "deu", "gbr", "usa", "uk"]
REPEAT_SHARE = 0.03


def lines(count, rng):
    earlier = []
    yield "Phone;Country;Name"
    for index in range(count):
        if earlier and rng.random() < REPEAT_SHARE:
            number, country = earlier[rng.randrange(len(earlier))]
        else:
            number = "+%d %03d %07d" % (rng.randint(1, 99), rng.randint(100, 999),
                                        rng.randint(0, 9999999))
            country = rng.choice(COUNTRIES)
            earlier.append((number, country))
        yield "%s;%s;Customer %d" % (number, country, index)


def main():
    count, path = int(sys.argv[1]), sys.argv[2]
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 2026)
    with open(path, "w", encoding="utf-8", newline="") as out:
        for line in lines(count, rng):
            out.write(line + "\r\n")


if __name__ == "__main__":
    main()
