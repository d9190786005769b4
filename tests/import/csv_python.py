"""Reads CSV files with Python's csv module and prints their rows as JSON.

Arguments come in threes: a file name, the separator and the encoding. The output is a JSON
list with, for each file, the list of its rows, each row a list of values.
"""
import csv
import json
import sys

files = []
args = sys.argv[1:]
for name, separator, encoding in zip(args[0::3], args[1::3], args[2::3]):
    with open(name, newline='', encoding=encoding) as f:
        files.append(list(csv.reader(f, delimiter=separator, quotechar='"')))
json.dump(files, sys.stdout)
