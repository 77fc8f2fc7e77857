"""Prints what the dbfread library finds in table files, so that the tests
see the tables as a reader written by others sees them.

Usage: /usr/bin/python3 dbfread_dump.py FILE...

For each file: a line with its name and record count, a line per field
(name, type, width, decimals), then a line per record with its values
joined by " | ", each as Python writes it (repr, ASCII only).
Exits 3 when dbfread is not installed.
"""

import sys

try:
    import dbfread
except ImportError:
    sys.stderr.write("dbfread is not installed (Debian: python3-dbfread)\n")
    sys.exit(3)


def dump(path):
    table = dbfread.DBF(path, encoding="latin-1", load=True)
    name = path.rsplit("/", 1)[-1]
    print("%s: %d records" % (name, len(table.records)))
    for field in table.fields:
        print("  field %s %s %d %d" % (field.name, field.type, field.length,
                                       field.decimal_count))
    for record in table.records:
        print("  " + " | ".join(ascii(value) for value in record.values()))


for path in sys.argv[1:]:
    dump(path)
