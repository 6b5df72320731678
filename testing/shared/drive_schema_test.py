#!/usr/bin/env python3
"""The schema of korvo-drive's document (docs/korvo-drive.schema.json) against the documents
that are made here: the real program's, on names that are no drive, and the core's unit tests',
whole runs on a fake host, each one written to a file; then a table of broken documents the
schema must refuse, each at the member that breaks it.
    drive_schema_test.py KORVO_DRIVE KORVO_DRIVE_TESTS
Exit status 77 (a skip) without python3-jsonschema."""
import copy
import glob
import json
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive_json  # noqa: E402

# korvo-drive on the host, on names that are no drive: a document all the same, exit 5.
RUNS = [
    ['/dev/null'],
    ['/nonexistent'],
    ['--scan', '--time-limit=5', '--zone-size=4', '--random-start=7', '/dev/null', '/nonexistent'],
]


def drive(doc, i):
    return doc['drives'][i]


# Broken documents, from a unit test's of a drive tested (drive 0) and one not (drive 1): what,
# how it is broken, and the path of the complaint.
BROKEN = [
    ('another format', lambda d: d.update(format=2), 'format'),
    ('another program', lambda d: d.update(program='other'), 'program'),
    ('a member missing', lambda d: d.pop('kernel'), 'the top'),
    ('a figure missing from a drive read', lambda d: drive(d, 0).pop('burst'), 'drives/0'),
    ('a number as a string', lambda d: d.update(zone_bytes='8388608'), 'zone_bytes'),
    ('a zone speed as a string', lambda d: drive(d, 0)['zones'][0].update(kBps='5'), 'drives/0/zones/0/kBps'),
    ('null where it is never written', lambda d: drive(d, 0).update(state=None), 'drives/0/state'),
    ('a word never written', lambda d: drive(d, 0).update(result='passed'), 'drives/0/result'),
    ('a number out of its range', lambda d: drive(d, 0)['burst'].update(sectors_per_read=33),
     'drives/0/burst/sectors_per_read'),
    ('an unknown member', lambda d: d.update(speed=1), 'the top'),
    ('an unknown member of a drive', lambda d: drive(d, 0).update(speed=1), 'drives/0'),
    ('an unknown ability', lambda d: drive(d, 1)['capabilities'].update(flies=True), 'drives/1/capabilities'),
    ('figures for a drive not read', lambda d: drive(d, 1).update(zones=[]), 'drives/1'),
    ('a speed for a span not timed', lambda d: drive(d, 0)['zones'][0].update(timing='failed reads'),
     'drives/0/zones/0/'),
]


def program_documents(c, binary, scratch):
    for i, names in enumerate(RUNS):
        path = os.path.join(scratch, f'run{i}.json')
        code = subprocess.run([binary, f'--json={path}'] + names, cwd=scratch, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
        c.expect(code == 5, f'korvo-drive {" ".join(names)}: exit {code}')
        doc = c.load(path, f'the document of korvo-drive {" ".join(names)}')
        if doc:
            drives = [n for n in names if not n.startswith('--')]
            c.expect(doc['exit_code'] == 5 and [d['device'] for d in doc['drives']] == drives,
                     f'korvo-drive {" ".join(names)}: exit_code {doc["exit_code"]}, drives {doc["drives"]}')


def unit_documents(c, binary, scratch):
    """The documents of the core's whole runs on the fake host; the one of a drive tested and
    one not, for the broken ones."""
    folder = os.path.join(scratch, 'unit')
    os.mkdir(folder)
    env = dict(os.environ, KORVO_TEST_DOCUMENTS=folder)
    code = subprocess.run([binary, '--gtest_filter=ProgramTest.*'], env=env, stdout=subprocess.DEVNULL).returncode
    c.expect(code == 0, f'the unit tests: exit {code}')
    docs = [c.load(path, os.path.basename(path)) for path in sorted(glob.glob(f'{folder}/*.json'))]
    c.expect(len(docs) >= 10, f'{len(docs)} documents from the unit tests')
    for doc in docs:
        if doc and len(doc['drives']) == 2 and 'zones' in drive(doc, 0) and 'zones' not in drive(doc, 1):
            return doc
    c.expect(False, 'no document of a drive tested and one not among the unit tests\'')
    return None


def refused(c, base):
    for what, breaks, path in BROKEN:
        doc = copy.deepcopy(base)
        breaks(doc)
        complaints = drive_json.schema_complaints(doc)
        c.expect(any(x.startswith(f'at {path}') for x in complaints), f'{what}: not refused at {path}: {complaints}')


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    if drive_json.jsonschema is None:
        print('skipped: python3-jsonschema is not installed')
        return 77
    c = drive_json.Checker()
    with tempfile.TemporaryDirectory() as scratch:
        program_documents(c, os.path.abspath(argv[1]), scratch)
        base = unit_documents(c, os.path.abspath(argv[2]), scratch)
    if base:
        refused(c, base)
    for f in c.failures:
        print(f'FAILED: {f}')
    print('all checks passed' if not c.failures else f'{len(c.failures)} checks failed')
    return 1 if c.failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
