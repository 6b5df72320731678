#!/usr/bin/env python3
"""The schema of korvo-drive's document (docs/korvo-drive.schema.json) against the documents
that are made here: the real program's, on names that are no drive, and the core's unit tests',
whole runs on a fake host, each one written to a file; then a table of broken documents the
schema must refuse, each at the member that breaks it; then a table of documents that
contradict themselves, which the real program's --report must refuse with exit 7 and a line
that says why.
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
    ('another format', lambda d: d.update(format=3), 'format'),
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


def sample(doc, i):
    return drive(doc, 0)['samples'][i]


def twice(text):
    """The document with a member there twice, the second saying otherwise."""
    return text.replace('"unreadable_count": ', '"unreadable_count": 0, "unreadable_count": ', 1)


# Documents whose members contradict each other (most of which the schema cannot tell): what, the base
# document (a drive scanned with two unreadable ranges, or one with zones beside one not read),
# how it is changed (on the document, or on its text), and what the refusal says.
CONTRADICTIONS = [
    ('more sectors read than the disc holds', 'scan', lambda d: drive(d, 0).update(sectors_read=999999999),
     'drive 1: sectors_read 999999999 is not the'),
    ('a count beside other ranges', 'scan', lambda d: drive(d, 0).update(unreadable_count=0),
     "drive 1: unreadable_count or its total is not its ranges'"),
    ('a total beside other ranges', 'scan', lambda d: drive(d, 0).update(unreadable_ranges_total=24),
     "drive 1: unreadable_count or its total is not its ranges'"),
    ('a member twice, the last one winning', 'scan', twice, 'drive 1: member "unreadable_count" is there twice'),
    ('a fraction in a whole number', 'scan', lambda d: drive(d, 0)['burst'].update(reads=8.5),
     'drive 1: member "reads" is not what korvo-drive writes'),
    ('a speed as a string', 'scan', lambda d: sample(d, 3).update(kBps='NaN'),
     'drive 1: member "kBps" is not what korvo-drive writes'),
    ('an average above its worst', 'zones', lambda d: drive(d, 0)['access']['random'].update(average_ms=5, worst_ms=1),
     'drive 1: an average access time above its worst'),
    ('a disc of no sectors with samples', 'scan', lambda d: drive(d, 0)['medium'].update(sectors=0),
     'drive 1: {samples} samples, not the 0 a disc of 0 sectors has'),
    ('a sample elsewhere', 'scan', lambda d: sample(d, 3).update(first_sector=sample(d, 3)['first_sector'] + 32),
     'drive 1: sample 4 is not where the test places it'),
    ('a zone elsewhere', 'zones', lambda d: drive(d, 0)['zones'][2].update(first_sector=7),
     'drive 1: zone 3 is not where the test places it'),
    ('a speed not its sectors over its time', 'zones', lambda d: drive(d, 0)['zones'][0].update(kBps=1),
     "drive 1: zone 1's kBps is not its sectors over its time"),
    ('a sample timing more than it holds', 'scan',
     lambda d: sample(d, 3).update(timed_sectors=sample(d, 3)['sectors'] + 32),
     "drive 1: sample 4's kBps is not its timed sectors over their time"),
    ('ranges that overlap', 'scan',
     lambda d: drive(d, 0)['unreadable_ranges'][1].update(first=drive(d, 0)['unreadable_ranges'][0]['first'],
                                                         count=drive(d, 0)['unreadable_ranges'][1]['last'] -
                                                         drive(d, 0)['unreadable_ranges'][0]['first'] + 1),
     'drive 1: ranges that overlap'),
    ('a range past the disc', 'scan',
     lambda d: drive(d, 0)['unreadable_ranges'][-1].update(first=drive(d, 0)['medium']['sectors'],
                                                          last=drive(d, 0)['medium']['sectors'], count=1),
     'drive 1: a range past the disc'),
    ('a burst measured from two reads', 'scan', lambda d: drive(d, 0)['burst'].update(reads=2),
     'drive 1: the burst is measured only with its least reads and time'),
    ('another rotation than its speeds give', 'scan', lambda d: drive(d, 0).update(rotation='P-CAV'),
     'drive 1: the rotation is not what its speeds say'),
    ('an exit code its drives do not give', 'zones', lambda d: d.update(exit_code=1),
     "exit_code is not what its drives' endings give"),
    ('access reads past the test\'s', 'zones', lambda d: drive(d, 0)['access']['random'].update(reads=101),
     'drive 1: more access reads than the test makes'),
    ('a mode that is not the run\'s', 'scan', lambda d: d.update(scan=False),
     "drive 1: its mode is not the run's"),
    ('figures of a drive not read', 'zones', lambda d: drive(d, 1).update(sectors_read=0),
     'drive 2: figures of a drive that was not read'),
    ('a figure missing from a drive read', 'zones', lambda d: drive(d, 0).pop('pass_sectors'),
     'drive 1: member "pass_sectors" is missing'),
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
    """The documents of the core's whole runs on the fake host; by kind, the one of a drive
    tested with zones beside one not, and one of a damaged disc scanned."""
    folder = os.path.join(scratch, 'unit')
    os.mkdir(folder)
    env = dict(os.environ, KORVO_TEST_DOCUMENTS=folder)
    code = subprocess.run([binary, '--gtest_filter=ProgramTest.*:ReplayTest.*'], env=env,
                          stdout=subprocess.DEVNULL).returncode
    c.expect(code == 0, f'the unit tests: exit {code}')
    docs = [c.load(path, os.path.basename(path)) for path in sorted(glob.glob(f'{folder}/*.json'))]
    c.expect(len(docs) >= 10, f'{len(docs)} documents from the unit tests')
    bases = {}
    for doc in docs:
        if not doc:
            continue
        if len(doc['drives']) == 2 and 'zones' in drive(doc, 0) and 'zones' not in drive(doc, 1):
            bases.setdefault('zones', doc)
        if len(doc['drives']) == 1 and drive(doc, 0).get('mode') == 'scan' and \
                len(drive(doc, 0)['unreadable_ranges']) >= 2:
            bases.setdefault('scan', doc)
    for kind in ('zones', 'scan'):
        c.expect(kind in bases, f'no base document of kind {kind} among the unit tests\'')
    return bases


def contradictions_refused(c, binary, bases, scratch):
    """Each contradiction, through the real program's --report: exit 7, one line that says why;
    the base documents themselves read."""
    path = os.path.join(scratch, 'saved.json')
    for kind, base in bases.items():
        with open(path, 'w', encoding='utf-8') as f:
            json.dump(base, f, indent=2, ensure_ascii=False)
        run = subprocess.run([binary, '--report', path], capture_output=True, text=True)
        c.expect(run.returncode == 0, f'the {kind} base: exit {run.returncode}: {run.stderr}')
    for what, kind, change, said in CONTRADICTIONS:
        if kind not in bases:
            continue
        doc = copy.deepcopy(bases[kind])
        text = None
        if change is twice:
            text = twice(json.dumps(doc, indent=2))
        else:
            change(doc)
            text = json.dumps(doc, indent=2)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
        run = subprocess.run([binary, '--report', path], capture_output=True, text=True)
        lines = run.stderr.splitlines()
        said = said.format(samples=len(drive(bases[kind], 0)['samples']))
        c.expect(run.returncode == 7 and len(lines) == 1 and lines[0].startswith(f'korvo-drive: {path}: {said}'),
                 f'{what}: exit {run.returncode}, said {run.stderr!r}, not "{said}"')
        c.expect(run.stdout == '', f'{what}: a report of a document refused: {run.stdout[:200]!r}')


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
        bases = unit_documents(c, os.path.abspath(argv[2]), scratch)
        contradictions_refused(c, os.path.abspath(argv[1]), bases, scratch)
    if 'zones' in bases:
        refused(c, bases['zones'])
    for f in c.failures:
        print(f'FAILED: {f}')
    print('all checks passed' if not c.failures else f'{len(c.failures)} checks failed')
    return 1 if c.failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
