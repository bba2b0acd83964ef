#!/usr/bin/python3
"""Writes a deterministic benchmark list of realistic phone numbers.

The numbers come from the phone-number library's example numbers of every
region and line type (Debian's python3-phonenumbers, the library's data of
the same version), with their last digits drawn anew: about two thirds are
valid numbers, the rest are changed by a digit until they are not. Each is
written in national form with its region as the country, or in
international form; about 5% of the lines repeat an earlier number and
country. Semicolon-separated, header "Phone;Country;Name", CR LF line breaks.

usage: make_realistic_list.py LINES OUTPUT [SEED]
"""
import random
import sys

import phonenumbers
from phonenumbers import PhoneNumberFormat

VALID_SHARE = 2 / 3
REPEAT_SHARE = 0.05
NATIONAL_SHARE = 0.5
# Digits drawn anew at the end of an example number.
REDRAWN_DIGITS = 4
ATTEMPTS = 20


def examples():
    """(region, example number) for every region and line type."""
    found = []
    for region in sorted(phonenumbers.SUPPORTED_REGIONS):
        for number_type in range(phonenumbers.PhoneNumberType.UNKNOWN):
            example = phonenumbers.example_number_for_type(region, number_type)
            if example is not None:
                found.append((region, example))
    return found


def with_digits(example, digits):
    number = phonenumbers.PhoneNumber()
    number.merge_from(example)
    number.national_number = int(digits)
    return number


def redrawn(example, rng):
    """The example with its last digits drawn anew, valid if an attempt is."""
    digits = phonenumbers.national_significant_number(example)
    keep = max(1, len(digits) - REDRAWN_DIGITS)
    for _ in range(ATTEMPTS):
        tail = "".join(rng.choice("0123456789") for _ in digits[keep:])
        number = with_digits(example, digits[:keep] + tail)
        if phonenumbers.is_valid_number(number):
            return number
    return example


def broken(number, rng):
    """The number with a digit added, removed or changed, until it is invalid."""
    for _ in range(ATTEMPTS):
        digits = list(phonenumbers.national_significant_number(number))
        position = rng.randrange(len(digits))
        change = rng.randrange(3)
        if change == 0:
            digits.insert(position, rng.choice("0123456789"))
        elif change == 1 and len(digits) > 2:
            del digits[position]
        else:
            digits[position] = rng.choice("0123456789")
        candidate = with_digits(number, "".join(digits))
        if not phonenumbers.is_valid_number(candidate):
            return candidate
    return None


def distinct_entries(count, rng):
    """count (number, region) entries from sources drawn at random. They are
    made region by region, which keeps the library's patterns of one region
    in Python's small cache of compiled expressions, then shuffled."""
    sources = examples()
    drawn = sorted(rng.randrange(len(sources)) for _ in range(count))
    made = []
    for source in drawn:
        region, example = sources[source]
        number = redrawn(example, rng)
        if rng.random() >= VALID_SHARE:
            number = broken(number, rng) or number
        national = rng.random() < NATIONAL_SHARE
        form = PhoneNumberFormat.NATIONAL if national else PhoneNumberFormat.INTERNATIONAL
        made.append((phonenumbers.format_number(number, form), region))
    rng.shuffle(made)
    return made


def entries(count, rng):
    fresh = iter(distinct_entries(count, rng))
    earlier = []
    for _ in range(count):
        if earlier and rng.random() < REPEAT_SHARE:
            yield earlier[rng.randrange(len(earlier))]
        else:
            earlier.append(next(fresh))
            yield earlier[-1]


def main():
    count, path = int(sys.argv[1]), sys.argv[2]
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 2026)
    with open(path, "w", encoding="utf-8", newline="") as out:
        out.write("Phone;Country;Name\r\n")
        for index, (number, region) in enumerate(entries(count, rng)):
            out.write("%s;%s;Customer %d\r\n" % (number, region, index))


if __name__ == "__main__":
    main()
