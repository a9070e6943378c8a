#!/usr/bin/env python3
"""Writes the hand-built level scenes content/scenes/level_NN.json from the layouts below.

A layout is a list of track pieces walked from the start: straights of a given length holding
items at distances along them and sideways offsets across them, and quarter turns between them.
Every level ends on the progress end and the finish staircase. Edit a layout here, run this
script, then look at the level with `stackrunner map` / `--screenshot` and prove it with
`stackrunner bot --scene N`.

Item kinds (distance s along the straight, x across it, + is to the right):
  cube x / cubes x n     a loose cube / a pile of n loose cubes
  column x               a column of three loose cubes
  gems x n               n gems one after another, 2 apart
  wall x w h             a wall w wide and h cubes high
  mwall speed length     a wall 2 wide sliding across the track
  lava x w l             a lava strip w wide and l long
  speed x                a speed pad
  magnet x               a magnet
  checkpoint             a checkpoint gate across the track
"""

import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SCENES = os.path.join(HERE, "..", "..", "content", "scenes")


def rnd(v):
    v = round(v, 3)
    return int(v) if v == int(v) else v


class Track:
    def __init__(self, name):
        self.name = name
        self.objects = []
        self.pos = [0.0, 0.0]  # x, z of the cursor on the centre line
        self.yaw = 0  # degrees: 0 is +z, 90 is +x
        self.count = {}
        self.points = [(0.0, 0.0)]

    def fwd(self):
        a = math.radians(self.yaw)
        return (math.sin(a), math.cos(a))

    def right(self):
        a = math.radians(self.yaw)
        return (math.cos(a), -math.sin(a))

    def at(self, s, x):
        f, r = self.fwd(), self.right()
        return (self.pos[0] + f[0] * s + r[0] * x, self.pos[1] + f[1] * s + r[1] * x)

    def name_for(self, kind):
        n = self.count.get(kind, 0)
        self.count[kind] = n + 1
        return f"{kind}{n}"

    def add(self, entry):
        self.objects.append(entry)

    def place(self, template, s, x, y=0.0, scale=None, kind=None, extra=None):
        px, pz = self.at(s, x)
        e = {"template": template, "name": self.name_for(kind or template.split("/")[-1].title().replace("_", "")),
             "position": [rnd(px), rnd(y), rnd(pz)]}
        if self.yaw % 360:
            e["rotation"] = [0, self.yaw % 360, 0]
        if scale:
            e["scale"] = [rnd(v) for v in scale]
        if extra:
            e.update(extra)
        self.add(e)
        return e

    def loose(self, s, x, n):
        px, pz = self.at(s, x)
        self.add({"name": self.name_for("Loose"), "position": [rnd(px), 0, rnd(pz)],
                  "children": [{"template": "box", "name": f"Cube{i}", "position": [0, i + 0.5, 0]} for i in range(n)]})

    def straight(self, length, items=()):
        self.place("track/ground", 0, 0, scale=[1, 1, length / 20.0], kind="Ground")
        for it in items:
            s, kind, args = it[0], it[1], it[2:]
            if kind == "cube":
                self.loose(s, args[0], 1)
            elif kind == "cubes":
                self.loose(s, args[0], args[1])
            elif kind == "column":
                self.place("pickups/cube_column", s, args[0], kind="Column")
            elif kind == "gems":
                for i in range(args[1]):
                    self.place("pickups/gem", s + 2 * i, args[0], y=1, kind="Gem")
            elif kind == "wall":
                self.place("track/wall", s, args[0], scale=[args[1], args[2], 1], kind="Wall")
            elif kind == "mwall":
                self.place("track/moving_wall", s, 0, kind="MovingWall",
                           extra={"components": [{"type": "MovingObstacle", "Speed": args[0], "Length": args[1],
                                                  "Offset": args[2] if len(args) > 2 else 0}]})
            elif kind == "lava":
                self.place("track/lava", s + args[2] / 2.0, args[0], y=0.05, scale=[args[1], 0.1, args[2]],
                           kind="Lava")
            elif kind == "speed":
                self.place("pickups/speed_pad", s, args[0], kind="SpeedPad")
            elif kind == "magnet":
                self.place("pickups/magnet", s, args[0], kind="Magnet")
            elif kind == "checkpoint":
                self.place("track/checkpoint", s, 0, kind="CheckPoint")
            else:
                sys.exit(f"{self.name}: unknown item kind '{kind}'")
        f = self.fwd()
        self.pos = [self.pos[0] + f[0] * length, self.pos[1] + f[1] * length]
        self.points.append(tuple(self.pos))

    def turn(self, right):
        # The turn point 2.5 before the corner's centre puts the new heading on its centre line.
        self.place("track/turn_right" if right else "track/turn_left", 0.5, 0, kind="Turn")
        cx, cz = self.at(3, 0)
        e = {"template": "track/corner", "name": self.name_for("Corner"), "position": [rnd(cx), 0, rnd(cz)]}
        rot = (self.yaw if right else self.yaw + 90) % 360
        if rot:
            e["rotation"] = [0, rot, 0]
        self.add(e)
        self.pos = [cx, cz]
        self.yaw = (self.yaw + (90 if right else -90)) % 360
        f = self.fwd()
        self.pos = [cx + f[0] * 3, cz + f[1] * 3]
        self.points.append((cx, cz))
        self.points.append(tuple(self.pos))

    def finish(self):
        self.place("track/ground", 0, 0, scale=[1, 1, 1.3], kind="Ground")
        self.place("track/progress_end", 1, 0, kind="ProgressEnd")
        self.place("track/finish_stairs", 2, 0, kind="FinishSteps")
        self.objects[-1]["name"] = "FnishSteps"  # the HUD's progress bar measures to it by this name
        f = self.fwd()
        self.points.append((self.pos[0] + f[0] * 22, self.pos[1] + f[1] * 22))

    def scene(self, comment):
        xs = [p[0] for p in self.points]
        zs = [p[1] for p in self.points]
        cx, cz = (min(xs) + max(xs)) / 2, (min(zs) + max(zs)) / 2
        size = max(max(xs) - min(xs), max(zs) - min(zs)) / 10.0 + 8
        head = [
            {"template": "audio", "name": "Audio"},
            {"name": "Sky", "components": [{"type": "SceneSettings", "skyTop": "#5DB8F5", "skyHorizon": "#DDF1FF",
                                            "skyBottom": "#BFE6F5", "fog": True, "fogColor": "#DDF1FF",
                                            "fogStart": 70, "fogEnd": 170}]},
            {"name": "Sea", "position": [rnd(cx), -3, rnd(cz)], "scale": [rnd(size), 1, rnd(size)],
             "components": [{"type": "MeshRenderer", "mesh": "Plane", "material": "sea"}]},
            {"template": "player", "name": "Player", "position": [0, 0.5, 0]},
            {"template": "camera_rig", "name": "CameraRig"},
            {"template": "ui/hud", "name": "HUD"},
            {"template": "level_manager", "name": "GameManager"},
            {"template": "track/ground", "name": "StartGround", "position": [0, 0, -10], "scale": [1, 1, 0.5]},
        ]
        return {"name": self.name, "comment": comment, "objects": head + self.objects}


def build(name, comment, pieces):
    t = Track(name)
    for p in pieces:
        if p[0] == "straight":
            t.straight(p[1], p[2] if len(p) > 2 else ())
        elif p[0] == "right":
            t.turn(True)
        elif p[0] == "left":
            t.turn(False)
    t.finish()
    return t.scene(comment)


def S(length, *items):
    return ("straight", length, items)


R = ("right",)
L = ("left",)

# fmt: off
LEVELS = [
    ("Level 1", "Steering and cubes: pick up the loose cubes left and right, steer round the walls (running straight ends at the first).", [
        S(60, (8, "cube", -1.5), (14, "cube", 1.5), (20, "wall", 0, 2, 2), (28, "cubes", -1.5, 2), (36, "cube", 1.5),
              (44, "cubes", 0, 2), (52, "cube", -1.5)),
        S(60, (6, "wall", 1.5, 3, 1), (14, "cubes", 1.5, 2), (22, "wall", -1.5, 3, 1), (30, "cube", -1.5),
              (36, "cubes", 1.5, 2), (44, "cube", 0), (50, "cubes", -1.5, 2)),
        S(50, (8, "column", 0), (18, "cube", -1.5), (24, "cube", 1.5), (32, "cubes", 0, 2), (40, "cube", -1.5)),
    ]),
    ("Level 2", "Walls to pay for: a full-width wall takes a cube; gaps save them.", [
        S(60, (6, "cubes", 0, 2), (14, "cube", -1.5), (20, "cube", 1.5), (28, "wall", 0, 6, 1), (34, "cubes", 1.5, 2),
              (42, "wall", -1, 4, 2), (50, "cubes", -1.5, 2)),
        S(60, (4, "column", 1.5), (14, "wall", 1.5, 3, 2), (20, "cube", -1.5), (26, "cubes", -1.5, 2),
              (34, "wall", 0, 6, 1), (40, "cubes", 0, 2), (48, "wall", -2, 2, 3), (48, "wall", 2, 2, 3),
              (54, "cube", 0)),
        S(60, (6, "cubes", -1.5, 2), (14, "cube", 1.5), (22, "column", 0), (32, "wall", 1.5, 3, 2), (40, "cubes", -1.5, 2),
              (48, "cube", 1.5), (54, "cubes", 0, 2)),
    ]),
    ("Level 3", "Gems and a speed pad: gem rows off the cube line, a pad before the last straight.", [
        S(60, (6, "cubes", 0, 2), (12, "gems", -1.5, 3), (20, "cube", 1.5), (26, "cubes", 1.5, 2), (34, "wall", -1.5, 3, 2),
              (40, "gems", 1.5, 3), (48, "column", -1.5)),
        S(70, (4, "wall", 0, 6, 1), (10, "cubes", -1.5, 2), (16, "gems", 0, 4), (26, "cube", 1.5), (32, "wall", 1.5, 3, 2),
              (38, "cubes", -1.5, 2), (46, "speed", 0), (54, "gems", 1.5, 3), (62, "cubes", 0, 2)),
        S(70, (6, "wall", -1.5, 3, 2), (12, "column", 1.5), (22, "gems", -1.5, 4), (32, "cubes", 0, 2), (40, "wall", 0, 6, 1),
              (48, "cubes", 1.5, 2), (56, "gems", 0, 3), (64, "cube", -1.5)),
    ]),
    ("Level 4", "Lava and a first turn: lava strips with a way round, then a right turn.", [
        S(60, (6, "cubes", 0, 2), (12, "cube", 1.5), (18, "lava", -1.5, 3, 3), (26, "cubes", 1.5, 2), (32, "gems", -1.5, 3),
              (40, "wall", 1.5, 3, 2), (46, "column", -1.5), (54, "cubes", 0, 2)),
        R,
        S(60, (6, "lava", 1.5, 3, 4), (8, "cubes", -1.5, 2), (16, "gems", 0, 3), (24, "wall", 0, 6, 1), (30, "cubes", 1.5, 2),
              (38, "lava", -1.5, 3, 3), (40, "cube", 1.5), (48, "column", 0)),
        S(60, (6, "gems", 1.5, 4), (14, "wall", -1.5, 3, 2), (20, "cubes", 1.5, 2), (28, "lava", 0, 2, 3), (34, "cubes", -1.5, 2),
              (42, "speed", 0), (50, "cubes", 0, 2)),
    ]),
    ("Level 5", "Moving walls: walls that slide across the track, between the turns.", [
        S(60, (6, "column", 0), (14, "gems", 1.5, 3), (22, "mwall", 2, 4), (30, "cubes", -1.5, 2), (36, "cube", 1.5),
              (42, "wall", -1.5, 3, 2), (48, "cubes", 1.5, 2)),
        L,
        S(60, (6, "cubes", 0, 2), (14, "mwall", 1.6, 3.5, 1), (22, "gems", -1.5, 3), (30, "lava", 1.5, 3, 3), (32, "cubes", -1.5, 2),
              (40, "wall", 0, 6, 1), (46, "column", 1.5)),
        R,
        S(70, (6, "cubes", -1.5, 2), (14, "mwall", 2.2, 4), (22, "cubes", 1.5, 2), (30, "gems", 0, 4), (40, "mwall", 1.8, 4, -1),
              (48, "cubes", 0, 2), (56, "wall", 1.5, 3, 2), (62, "cubes", -1.5, 2)),
    ]),
    ("Level 6", "Magnets and checkpoints: a magnet pulls in cubes set off the lane.", [
        S(60, (6, "cubes", 0, 2), (14, "magnet", 0), (20, "cube", -2.5), (24, "cube", 2.5), (28, "cube", -2.5), (32, "cube", 2.5),
              (40, "wall", 0, 6, 1), (46, "gems", 1.5, 3), (54, "cubes", -1.5, 2)),
        S(60, (4, "checkpoint",), (10, "lava", -1.5, 3, 4), (12, "cubes", 1.5, 2), (20, "mwall", 2, 4), (28, "gems", 0, 3),
              (36, "cubes", -1.5, 2), (44, "wall", 1.5, 3, 2), (50, "column", -1.5)),
        R,
        S(70, (6, "magnet", 0), (12, "cube", -2.5), (16, "cube", 2.5), (20, "cube", -2.5), (24, "cube", 2.5),
              (32, "wall", -1, 4, 2), (38, "cubes", 2, 2), (46, "lava", 0, 2, 3), (52, "cubes", 0, 2), (60, "gems", -1.5, 3)),
    ]),
    ("Level 7", "Everything so far, two turns: lava gates, moving walls, a magnet run.", [
        S(60, (6, "column", 0), (14, "lava", 1.5, 3, 3), (16, "cubes", -1.5, 2), (24, "mwall", 2, 4), (32, "gems", 1.5, 3),
              (40, "wall", 0, 6, 1), (46, "cubes", 0, 2), (54, "wall", -1.5, 3, 3)),
        R,
        S(60, (4, "checkpoint",), (8, "magnet", 1.5), (14, "cube", -2.5), (18, "cube", 2.5), (22, "cube", -2.5), (26, "cube", 2.5),
              (34, "lava", -1.5, 3, 4), (36, "cubes", 1.5, 2), (44, "mwall", 1.6, 4, 1), (52, "cubes", 0, 2)),
        L,
        S(70, (6, "speed", 0), (14, "cubes", 1.5, 2), (22, "wall", 1.5, 3, 3), (22, "wall", -1.5, 3, 1), (30, "gems", -1.5, 4),
              (40, "cubes", 0, 2), (48, "lava", 0, 2, 3), (50, "cube", -2), (56, "column", 1.5), (64, "cubes", -1.5, 2)),
    ]),
    ("Level 8", "Narrow gaps: walls with one-cube gaps and lava beside them.", [
        S(60, (6, "cubes", 0, 2), (12, "column", -1.5), (20, "wall", -1.75, 2.5, 3), (20, "wall", 1.75, 2.5, 3), (26, "cubes", 0, 2),
              (34, "gems", 1.5, 3), (42, "lava", -1.5, 3, 4), (44, "cubes", 1.5, 2), (52, "wall", 0, 6, 1)),
        L,
        S(60, (4, "checkpoint",), (8, "cubes", 1.5, 2), (16, "mwall", 2.2, 4), (24, "wall", -2, 2, 3), (24, "wall", 1.5, 3, 3),
              (30, "cubes", -0.5, 2), (38, "gems", 0, 4), (48, "lava", 1, 4, 3), (50, "cubes", -2, 2)),
        R,
        S(70, (6, "magnet", 0), (12, "cube", -2.5), (16, "cube", 2.5), (20, "cube", -2.5), (24, "cube", 2.5), (28, "cube", 0),
              (36, "wall", 0, 6, 2), (42, "cubes", 1.5, 2), (50, "mwall", 1.8, 4, 1), (58, "column", -1.5), (66, "gems", 1.5, 2)),
    ]),
    ("Level 9", "Speed: pads before wall rows leave less time to steer.", [
        S(60, (6, "column", 0), (14, "speed", 0), (22, "wall", 1.5, 3, 2), (30, "cubes", -1.5, 2), (38, "wall", -1.5, 3, 2),
              (44, "cubes", 1.5, 2), (52, "gems", 0, 3)),
        R,
        S(60, (4, "checkpoint",), (8, "cubes", 0, 2), (14, "speed", 0), (22, "lava", -1.5, 3, 4), (24, "cubes", 1.5, 2),
              (32, "mwall", 2.2, 4), (40, "wall", 0, 6, 1), (46, "column", -1.5)),
        R,
        S(60, (6, "magnet", 0), (12, "cube", -2.5), (16, "cube", 2.5), (20, "cube", -2.5), (24, "cube", 2.5),
              (30, "speed", 0), (38, "wall", -1.5, 3, 3), (44, "cubes", 1.5, 2), (52, "lava", 1.5, 3, 4), (54, "cubes", -1.5, 2)),
        L,
        S(50, (6, "gems", 0, 3), (14, "cubes", 0, 2), (22, "mwall", 2, 4, -1), (30, "cubes", 1.5, 2), (38, "column", 0)),
    ]),
    ("Level 10", "The last hand-built level: three turns, every hazard, a long climb at the end.", [
        S(60, (6, "column", 0), (14, "lava", -1.5, 3, 4), (16, "cubes", 1.5, 2), (24, "mwall", 2.2, 4), (32, "gems", -1.5, 3),
              (40, "wall", -1.75, 2.5, 3), (40, "wall", 1.75, 2.5, 3), (46, "cubes", 0, 2), (54, "speed", 0)),
        R,
        S(60, (4, "checkpoint",), (8, "magnet", 0), (14, "cube", -2.5), (18, "cube", 2.5), (22, "cube", -2.5), (26, "cube", 2.5),
              (34, "wall", 0, 6, 2), (40, "cubes", 1.5, 2), (48, "lava", 0, 3, 3), (50, "cube", -2.2), (50, "cube", 2.2)),
        L,
        S(60, (6, "cubes", -1.5, 2), (14, "mwall", 1.8, 4, 1), (22, "column", 1.5), (30, "wall", 1.5, 3, 3), (30, "wall", -1.5, 3, 1),
              (38, "gems", -1.5, 4), (48, "lava", -1.5, 3, 4), (50, "cubes", 1.5, 2)),
        L,
        S(60, (4, "checkpoint",), (8, "speed", 0), (16, "cubes", 0, 2), (24, "mwall", 2.4, 4), (32, "wall", -1.5, 3, 2),
              (38, "cubes", 1.5, 2), (46, "column", -1.5), (54, "gems", 1.5, 2)),
    ]),
]
# fmt: on


# Seven-segment glyphs for the multipliers painted on the steps' risers.
SEGMENTS = {"0": "abcdef", "1": "bc", "2": "abged", "3": "abgcd", "4": "fgbc", "5": "afgcd", "6": "afgedc",
            "7": "abc", "8": "abcdefg", "9": "abcdfg"}


def glyph_bars(ch, u0, v0, h=0.62, w=0.34, t=0.09):
    """Bars (centre u, v, size u, v, roll) of one glyph whose centre is (u0, v0)."""
    if ch == "x":
        return [(u0, v0 - h / 4, 0.42, t, 45), (u0, v0 - h / 4, 0.42, t, -45)]
    at = {"a": (0, h / 2, w, t), "g": (0, 0, w, t), "d": (0, -h / 2, w, t),
          "f": (-w / 2, h / 4, t, h / 2), "b": (w / 2, h / 4, t, h / 2),
          "e": (-w / 2, -h / 4, t, h / 2), "c": (w / 2, -h / 4, t, h / 2)}
    return [(u0 + at[c][0], v0 + at[c][1], at[c][2], at[c][3], 0) for c in SEGMENTS[ch]]


def stairs_template(steps=12, depth=1.5, width=6):
    children = []
    for k in range(1, steps + 1):
        children.append({"name": f"Step{k}", "tag": "Finish", "layer": "Finish",
                         "position": [0, rnd(k / 2), rnd(depth * k - depth / 2)], "scale": [width, k, depth],
                         "components": [{"type": "FinishStep", "Multiplier": k},
                                        {"type": "BoxCollider", "size": [1, 1, 1]},
                                        {"type": "MeshRenderer", "mesh": "Cube", "material": "step_a" if k % 2 else "step_b"}]})
    # The multiplier on each riser, in the part of it that shows above the step before.
    for k in range(1, steps + 1):
        text = f"x{k}"
        advance = 0.52
        bars = []
        for i, ch in enumerate(text):
            bars += glyph_bars(ch, (i - (len(text) - 1) / 2) * advance, 0.0)
        children.append({"name": f"Label{k}", "position": [0, rnd(k - 0.5), rnd(depth * (k - 1) - 0.03)],
                         "children": [{"name": f"Bar{j}", "position": [rnd(u), rnd(v), 0],
                                       **({"rotation": [0, 0, r]} if r else {}),
                                       "scale": [rnd(su), rnd(sv), 0.04],
                                       "components": [{"type": "MeshRenderer", "mesh": "Cube", "material": "step_label"}]}
                                      for j, (u, v, su, sv, r) in enumerate(bars)]})
    # Behind the top step a block too high to climb: a stack taller than the staircase still ends
    # its run there, on the top multiplier.
    top = steps
    children.append({"name": "Cap", "tag": "Finish", "layer": "Finish",
                     "position": [0, rnd(top + 10), rnd(depth * top + 0.5)], "scale": [width, 20, 1],
                     "components": [{"type": "FinishStep", "Multiplier": top},
                                    {"type": "BoxCollider", "size": [1, 1, 1]},
                                    {"type": "MeshRenderer", "mesh": "Cube", "material": "step_b"}]})
    return {"comment": f"The finish staircase (written by scripts/levels/build_levels.py): step k is k cubes high, "
                       f"tagged Finish, carries multiplier k and shows 'xk' on its riser; a wall behind step {top} "
                       f"ends any run that gets there. Its origin is the foot of the first step.",
            "name": "FinishStairs", "children": children}


def main():
    path = os.path.join(HERE, "..", "..", "content", "templates", "track", "finish_stairs.json")
    with open(path, "w") as f:
        json.dump(stairs_template(), f, indent=1)
        f.write("\n")
    for i, (name, comment, pieces) in enumerate(LEVELS, start=1):
        path = os.path.join(SCENES, f"level_{i:02d}.json")
        with open(path, "w") as f:
            json.dump(build(name, comment, pieces), f, indent=1)
            f.write("\n")
        print(f"wrote {os.path.relpath(path)}")


if __name__ == "__main__":
    main()
