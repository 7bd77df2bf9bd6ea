#!/usr/bin/env python3
"""Reads an FBX 6 text file on its own and checks its layout: the sections
in their order, the object kinds of "Objects" in their order, every kind
listed in "Definitions", and links to the root as "Model::Scene".

Usage: fbx6_ascii_layout.py FILE [KIND ...]
The KINDs, when given, must all be found among the objects. Prints what it
found; the exit status is 0 when the layout holds, 1 otherwise."""

import re
import sys

SECTIONS = ["FBXHeaderExtension", "Document", "References", "Definitions", "Objects", "Connections", "Takes",
            "Version5"]
# The kinds of a scene's objects in the order they stand; kinds not listed
# (plain objects) come after "GlobalSettings".
KINDS = ["Document", "PluginParameters", "Model", "Geometry", "NodeAttribute", "GenericNode", "Container",
         "SceneInfo", "Pose", "SelectionNode", "Collection", "Material", "Deformer", "Video", "Texture",
         "LayeredTexture", "Cache", "Implementation", "BindingTable", "BindingOperator", "ControlSetPlug",
         "Constraint", "GlobalSettings"]

FIELD = re.compile(r'^\s*([A-Za-z0-9_|]+):(.*)$')
STRING = re.compile(r'"((?:[^"\\]|\\.)*)"')


def strip_strings(text):
    return STRING.sub('""', text)


def parse(path):
    """Fields as (depth, name, first strings, path of names above)."""
    fields = []
    depth = 0
    stack = []
    with open(path, encoding="utf-8", errors="replace") as handle:
        for line in handle:
            if line.lstrip().startswith(";"):
                continue
            match = FIELD.match(line)
            bare = strip_strings(line)
            if match:
                name = match.group(1)
                values = STRING.findall(match.group(2))
                fields.append((depth, name, values, list(stack)))
                if "{" in bare:
                    stack.append(name)
            depth += bare.count("{") - bare.count("}")
            for _ in range(bare.count("}")):
                if stack:
                    stack.pop()
    return fields


def in_order(found, order):
    """True when the found names keep the order's ranks, never going back."""
    rank = -1
    for name in found:
        if name not in order:
            continue
        here = order.index(name)
        if here < rank:
            return False
        rank = here
    return True


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 1
    fields = parse(sys.argv[1])
    wanted = sys.argv[2:]
    failures = []

    sections = [name for depth, name, _, _ in fields if depth == 0]
    print("sections:", " ".join(sections))
    if not in_order(sections, SECTIONS):
        failures.append("sections out of order")
    for name in ["Document", "References", "Definitions", "Objects", "Connections"]:
        if name not in sections:
            failures.append("no " + name + " section")
    if "Summary" in sections:
        failures.append("a text file with a summary")

    kinds = [name for depth, name, _, above in fields if depth == 1 and above == ["Objects"]]
    print("objects:", " ".join(kinds))
    known = [kind for kind in kinds if kind in KINDS]
    # A character pose stands after the other poses' rank: take it as one.
    if not in_order([k for k in known if k != "Pose"], KINDS):
        failures.append("object kinds out of order")
    if "GlobalSettings" in kinds:
        last_known = max(i for i, kind in enumerate(kinds) if kind in KINDS)
        if kinds[last_known] != "GlobalSettings":
            failures.append("objects after the global settings")
    for kind in wanted:
        if kind not in kinds:
            failures.append("no " + kind + " object")

    defined = [values[0] for depth, name, values, above in fields
               if depth == 1 and name == "ObjectType" and above == ["Definitions"] and values]
    print("definitions:", " ".join(defined))
    for kind in set(kinds):
        if kind not in defined:
            failures.append(kind + " objects without a definition")

    links = [values for depth, name, values, above in fields if name == "Connect" and above == ["Connections"]]
    if not any(len(link) >= 3 and link[0] == "OO" and link[2] == "Model::Scene" for link in links):
        failures.append("no link to Model::Scene")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
