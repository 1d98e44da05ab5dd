#!/usr/bin/env python3
"""Adds or updates entries of the Spanish language file, keeping its layout.

  scripts/lng.py ARRAY ID CAPTION [HINT]
  scripts/lng.py --check            (validates the file)

Several editors may run this at once: the file is updated under a lock.
"""
import fcntl, json, os, sys
from collections import OrderedDict

HERE = os.path.dirname(os.path.abspath(__file__))
PATH = os.path.join(HERE, '..', 'resources', 'lng', 'murelo_es.json')
ARRAYS = ["mainOptions", "mru", "doc", "proSections", "headGrids", "fieldEditor", "edGantt", "edUseCases",
          "proActions", "editHints", "formSettings", "queDialogs", "edBibliography", "infoDialogs",
          "proOptions", "edDiagrams"]


def load():
    with open(PATH, encoding='utf-8-sig') as f:
        return json.load(f, object_pairs_hook=OrderedDict)


def save(doc):
    lines = ['{', '  "language": %s,' % json.dumps(doc.get("language", "Español"), ensure_ascii=False)]
    for i, name in enumerate(ARRAYS):
        entries = doc.get(name, [])
        lines.append('  "%s": [' % name)
        for j, e in enumerate(entries):
            lines.append('    ' + json.dumps(e, ensure_ascii=False) + (',' if j < len(entries) - 1 else ''))
        lines.append('  ]' + (',' if i < len(ARRAYS) - 1 else ''))
    lines.append('}')
    tmp = PATH + '.tmp'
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
                    if e['id'] in seen:
                        print('duplicate id %s in %s and %s' % (e['id'], seen[e['id']], name))
                    seen[e['id']] = name
            print('%d ids' % len(seen))
            return
        if len(sys.argv) < 4 or sys.argv[1] not in ARRAYS:
            sys.exit(__doc__)
        array, ident, caption = sys.argv[1:4]
        entry = OrderedDict([('id', ident), ('lng', caption)])
        if len(sys.argv) > 4:
            entry['hint'] = sys.argv[4]
        for name in ARRAYS:
            doc[name] = [e for e in doc.get(name, []) if e.get('id') != ident]
        doc.setdefault(array, []).append(entry)
        save(doc)


if __name__ == '__main__':
    main()
