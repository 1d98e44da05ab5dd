#!/usr/bin/env python3
"""Adds or updates entries of the Spanish language file, keeping its layout.

  scripts/lng.py ARRAY ID CAPTION [HINT]
  scripts/lng.py --check            (validates the file)

Several editors may run this at once: the file is updated under a lock.
"""
import fcntl, json, os, sys
from collections import OrderedDict

HERE = os.path.dirname(os.path.abspath(__file__))
PATH = os.path.join(HERE, '..', 'resources', 'murelo_es.json')
ARRAYS = ["mainOptions", "mru", "doc", "proSections", "headGrids", "fieldEditor", "edGantt", "edUseCases",
          "proActions", "editHints", "formSettings", "queDialogs", "edBibliography", "infoDialogs",
          "proOptions", "edDiagrams"]


def _pairs(pairs):
    # A line-by-line merge can leave an array twice: join the copies.
    out = OrderedDict()
    for k, v in pairs:
        if k in out and isinstance(out[k], list) and isinstance(v, list):
            out[k] = out[k] + v
        else:
            out[k] = v
    return out


def load():
    with open(PATH, encoding='utf-8-sig') as f:
        return json.load(f, object_pairs_hook=_pairs)


def save(doc):
    # One entry a line, every array opened by an entry with an empty id (the
    # program skips it) and every real entry led by ", ": appends made on two
    # branches then merge line by line (.gitattributes: merge=union).
    # One entry per id: the one read last, as the program does.
    last = {}
    for name in ARRAYS:
        for i, e in enumerate(doc.get(name, [])):
            if e.get('id'):
                last[e['id']] = (name, i)
    lines = ['{', '  "language": %s' % json.dumps(doc.get("language", "Español"), ensure_ascii=False)]
    for name in ARRAYS:
        entries = [e for i, e in enumerate(doc.get(name, [])) if e.get('id') and last[e['id']] == (name, i)]
        lines.append('  , "%s": [' % name)
        lines.append('    {"id": ""}')
        for e in entries:
            lines.append('    , ' + json.dumps(e, ensure_ascii=False))
        lines.append('  ]')
    lines.append('}')
    tmp = '/tmp/murelo_es.json.tmp'
    with open(tmp, 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines) + '\n')
    os.replace(tmp, PATH)


def main():
    with open('/tmp/murelo_lng.lock', 'w') as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        doc = load()
        if sys.argv[1:] == ['--check']:
            seen = {}
            for name in ARRAYS:
                for e in doc.get(name, []):
                    if not e.get('id'):
                        continue
                    if e['id'] in seen:
                        print('duplicate id %s in %s and %s' % (e['id'], seen[e['id']], name))
                    seen[e['id']] = name
            print('%d ids' % len(seen))
            save(doc)  # normalises the layout (after a merge, duplicates keep the last entry)
            return
        if len(sys.argv) < 4 or sys.argv[1] not in ARRAYS:
            sys.exit(__doc__)
        array, ident, caption = sys.argv[1:4]
        entry = OrderedDict([('id', ident), ('lng', caption)])
        if len(sys.argv) > 4:
            entry['hint'] = sys.argv[4]
        for name in ARRAYS:
            doc[name] = [e for e in doc.get(name, []) if e.get('id') != ident]
            # keep one entry per id: the last one read wins, as in the program
            seen, kept = set(), []
            for e in reversed(doc[name]):
                if e.get('id') not in seen:
                    seen.add(e.get('id')); kept.append(e)
            doc[name] = list(reversed(kept))
        doc.setdefault(array, []).append(entry)
        save(doc)


if __name__ == '__main__':
    main()
