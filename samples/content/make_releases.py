#!/usr/bin/env python3
# Writes the three sample releases of the downloadable resource tree
# (releases/1.0.0, 1.0.1, 1.0.2): a few hundred small text and binary files,
# with files added, changed and removed from one release to the next, so that
# the server's two update steps carry all three kinds of change. The output
# is deterministic; run it again after editing and commit what it writes.
import os
import random
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "releases")

FOLDERS = {
    "config/tbl": (".txt", 60),
    "lua/logic": (".lua", 70),
    "lua/ui": (".lua", 40),
    "ui/atlas": (".bytes", 30),
    "ui/prefab": (".bytes", 30),
    "audio/bank": (".bytes", 20),
}


def text_body(rng, name, release):
    words = ["hero", "item", "skill", "quest", "map", "shop", "guild", "pet", "rank", "mail"]
    lines = [f"-- {name} ({release})"]
    for i in range(rng.randint(4, 24)):
        lines.append(f"{i}\t{rng.choice(words)}_{rng.randint(1, 999)}\t{rng.randint(0, 99999)}")
    return ("\n".join(lines) + "\n").encode("utf-8")


def binary_body(rng):
    return bytes(rng.getrandbits(8) for _ in range(rng.randint(64, 1536)))


def body(rng, path, release):
    if path.endswith(".bytes"):
        return binary_body(rng)
    return text_body(rng, path, release)


def base_tree(rng):
    tree = {}
    for folder, (ext, count) in FOLDERS.items():
        for i in range(count):
            path = f"{folder}/{os.path.basename(folder)}_{i:03d}{ext}"
            tree[path] = body(rng, path, "1.0.0")
    return tree


def next_release(rng, tree, release, changed, added_folder, ext, added, removed):
    tree = dict(tree)
    paths = sorted(tree)
    for path in rng.sample(paths, removed):
        del tree[path]
    for path in rng.sample(sorted(tree), changed):
        tree[path] = body(rng, path, release)
    for i in range(added):
        path = f"{added_folder}/{release.replace('.', '_')}_{i:03d}{ext}"
        tree[path] = body(rng, path, release)
    return tree


def write(release, tree):
    root = os.path.join(OUT, release)
    shutil.rmtree(root, ignore_errors=True)
    for path, data in tree.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)


def main():
    rng = random.Random(20261223)
    r100 = base_tree(rng)
    r101 = next_release(rng, r100, "1.0.1", changed=25, added_folder="lua/event", ext=".lua", added=15, removed=12)
    # 1.0.2 also drops a whole folder, so a step removes a folder's last files.
    r102 = {p: d for p, d in r101.items() if not p.startswith("audio/bank/")}
    r102 = next_release(rng, r102, "1.0.2", changed=30, added_folder="config/tbl", ext=".txt", added=10, removed=8)
    for release, tree in (("1.0.0", r100), ("1.0.1", r101), ("1.0.2", r102)):
        write(release, tree)
        print(release, len(tree), "files", sum(len(d) for d in tree.values()), "bytes")


if __name__ == "__main__":
    main()
