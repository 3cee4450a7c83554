# Checks a run report (ZELK_REPORT) against the JSON Schema: every line one object valid against it,
# the file ending with a newline. Prints the number of objects; exits non-zero with the first
# problem.   python3 validate_report.py SCHEMA REPORT
import json
import sys

import jsonschema

schema = json.load(open(sys.argv[1]))
jsonschema.Draft7Validator.check_schema(schema)
validator = jsonschema.Draft7Validator(schema)
text = open(sys.argv[2]).read()
if text and not text.endswith("\n"):
    sys.exit("the report does not end with a newline")
lines = text.splitlines()
for number, line in enumerate(lines, 1):
    for error in validator.iter_errors(json.loads(line)):
        sys.exit(f"line {number}: {error.json_path}: {error.message}")
print(len(lines))
