#!/usr/bin/env python3
"""Writes the weapon browser into the game scene: the Weaponer on the player with its packs, and the
browser panel (pack tabs, one page per pack with its weapon slots, the custom charge page).

Run from the repository root after changing the packs below; it rewrites assets/scenes/game.json in
place (the rest of the scene is kept as it is). Slot figures the browser does not fill in at run time
(rockets, the earthquake) are authored here from the templates' own values.
"""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
ASSETS = os.path.join(ROOT, "assets")
SCENE = os.path.join(ASSETS, "scenes", "game.json")

# (pack name, tab label, daily, [(title, template, launch mode, icon)])
PACKS = [
    ("Charges", "Charges", False, [
        ("Charge", "weapons/charge_medium", 1, "charge_m"),
        ("Small charge", "weapons/charge_small", 1, "charge_s"),
        ("Big charge", "weapons/charge_large", 1, "charge_l"),
        ("Time bomb", "weapons/timebomb_medium", 1, "timebomb"),
        ("Big time bomb", "weapons/timebomb_large", 1, "timebomb_l"),
        ("Sticky charge", "weapons/sticky_charge", 1, "sticky"),
    ]),
    ("Custom charge", "Custom", False, []),
    ("Shots", "Shots", False, [
        ("Shell", "weapons/shell", 0, "shell"),
        ("Heavy ball", "weapons/heavy_ball", 0, "ball"),
        ("Incendiary shell", "weapons/incendiary_shell", 0, "incendiary"),
    ]),
    ("Rockets", "Rockets", False, [
        ("Rocket", "weapons/rocket", 0, "rocket"),
        ("Swarm rocket", "weapons/swarm_rocket", 0, "swarm"),
        ("Heavy rocket", "weapons/heavy_rocket", 0, "rocket_h"),
    ]),
    ("Heavy weapons", "Daily", True, [
        ("Demolition charge", "weapons/demolition_charge", 1, "charge_xl"),
        ("Wrecking ball", "weapons/wrecking_ball", 0, "ball_xl"),
        ("Siege shell", "weapons/siege_shell", 0, "shell_xl"),
        ("Bunker buster", "weapons/bunker_buster", 0, "rocket_xl"),
        ("Earthquake", "weapons/earthquake", 2, "quake"),
        ("Mega bomb", "weapons/mega_bomb", 1, "charge_xxl"),
    ]),
]

WHITE = [0.95, 0.96, 0.98, 1.0]
DIM = [0.7, 0.74, 0.8, 1.0]
ACCENT = [0.95, 0.62, 0.18, 1.0]
GREEN = [0.3, 0.82, 0.42, 1.0]


def rect(amin, amax, pivot=(0.5, 0.5), pos=(0, 0), size=(0, 0)):
    return {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax), "pivot": list(pivot),
            "anchoredPosition": list(pos), "sizeDelta": list(size)}


def stretch(inset=0):
    return rect((0, 0), (1, 1), size=(-2 * inset, -2 * inset))


def image(color, radius=0, sprite=None, ray=False):
    c = {"type": "Image", "color": list(color), "raycastTarget": ray}
    if radius:
        c["cornerRadius"] = radius
    if sprite:
        c["sprite"] = sprite
    return c


def text(s, size=20, color=WHITE, align=4, bold=False):
    c = {"type": "Text", "text": s, "fontSize": size, "alignment": align, "color": list(color), "raycastTarget": False}
    if bold:
        c["fontStyle"] = 1
    return c


def obj(name, comps, children=None, oid=None, active=True):
    o = {"name": name, "components": comps}
    if oid:
        o["id"] = oid
    if not active:
        o["active"] = False
    if children:
        o["children"] = children
    return o


def call(op, arg=None):
    b = {"target": {"ref": "player"}, "component": "Weaponer", "op": op}
    if arg is not None:
        b["arg"] = arg
    return b


def label(name, s, size=20, color=WHITE, align=4, bold=False, r=None):
    return obj(name, [r or stretch(), text(s, size, color, align, bold)])


def button(name, r, color, caption, ops, size=22, oid=None):
    return obj(name, [r, image(color, 10, ray=True), {"type": "Button", "onClick": ops}],
               [label("Label", caption, size, bold=True)], oid)


# ---- drawn weapon pictures, made of tinted shapes inside a 140x70 box ----

ICON_SCALE = 1.6


def shape(name, x, y, w, h, color, radius=0, sprite=None):
    k = ICON_SCALE
    return obj(name, [rect((0.5, 0.5), (0.5, 0.5), pos=(x * k, y * k), size=(w * k, h * k)),
                      image(color, radius * k, sprite)])


CHARGE = [0.62, 0.5, 0.28, 1.0]
BAND = [0.35, 0.37, 0.4, 1.0]
METAL = [0.62, 0.65, 0.7, 1.0]
DARK = [0.25, 0.27, 0.3, 1.0]
RED = [0.85, 0.22, 0.16, 1.0]
FIRE = [1.0, 0.55, 0.12, 1.0]


def charge_icon(scale):
    w, h = 60 * scale, 30 * scale
    return [shape("Block", 0, 0, w, h, CHARGE, 5), shape("Band", 0, 0, w + 4, h * 0.32, BAND, 2),
            shape("Wire", w * 0.35, h * 0.5 + 4, 6, 10, RED, 2)]


def rocket_icon(scale, tip=RED):
    w, h = 78 * scale, 14 * scale
    x = 6 * scale  # centres the flame-to-tip length
    return [shape("Flame", x - w / 2 - 10 * scale, 0, 18 * scale, 10 * scale, FIRE, 5),
            shape("Fin Top", x - w / 2 + 6 * scale, h * 0.6, 14 * scale, 8 * scale, DARK, 2),
            shape("Fin Bottom", x - w / 2 + 6 * scale, -h * 0.6, 14 * scale, 8 * scale, DARK, 2),
            shape("Body", x, 0, w, h, METAL, h / 2), shape("Tip", x + w / 2, 0, h * 1.1, h * 1.1, tip, 0, "Circle")]


def shell_icon(scale, tip=METAL):
    w, h = 44 * scale, 18 * scale
    return [shape("Case", -6 * scale, 0, w, h, [0.78, 0.62, 0.3, 1.0], 3),
            shape("Head", w / 2 - 4 * scale, 0, h * 1.2, h, tip, 0, "Circle")]


def icon_parts(kind):
    if kind.startswith("charge"):
        return charge_icon({"charge_s": 0.7, "charge_m": 0.9, "charge_l": 1.1, "charge_xl": 1.25,
                            "charge_xxl": 1.45}[kind])
    if kind.startswith("timebomb"):
        s = 1.1 if kind == "timebomb_l" else 0.9
        return charge_icon(s) + [shape("Clock", 0, 0, 24 * s, 24 * s, WHITE, 0, "Circle"),
                                 shape("Hand", 3 * s, 3 * s, 3, 10 * s, DARK, 1)]
    if kind == "sticky":
        return [shape("Puck", 0, 0, 46, 46, [0.35, 0.6, 0.3, 1.0], 0, "Circle"),
                shape("Glue", 0, 0, 30, 30, [0.75, 0.85, 0.45, 1.0], 0, "Ring"),
                shape("Light", 0, 0, 10, 10, RED, 0, "Circle")]
    if kind in ("ball", "ball_xl"):
        s = 1.0 if kind == "ball" else 1.3
        return [shape("Ball", 0, 0, 46 * s, 46 * s, DARK, 0, "Circle"),
                shape("Shine", -8 * s, 8 * s, 12 * s, 12 * s, METAL, 0, "Circle")]
    if kind in ("shell", "shell_xl"):
        return shell_icon(1.0 if kind == "shell" else 1.5)
    if kind == "incendiary":
        return [shape("Trail", -34, 0, 26, 14, FIRE, 7), shape("Trail Core", -30, 0, 14, 8, [1, 0.9, 0.4, 1], 4)] + \
            shell_icon(1.0, FIRE)
    if kind == "rocket":
        return rocket_icon(1.0)
    if kind == "rocket_h":
        return rocket_icon(1.05)
    if kind == "rocket_xl":
        return rocket_icon(1.1, DARK)
    if kind == "swarm":
        parts = []
        for i, y in enumerate((16, 0, -16)):
            for p in rocket_icon(0.5):
                p["name"] = f"{p['name']} {i + 1}"
                p["components"][0]["anchoredPosition"][1] += y * ICON_SCALE
                p["components"][0]["anchoredPosition"][0] += (8 if i == 1 else -4) * ICON_SCALE
                parts.append(p)
        return parts
    if kind == "quake":
        return [shape("Wave 3", 0, 0, 66, 66, [0.55, 0.45, 0.3, 0.5], 0, "Ring"),
                shape("Wave 2", 0, 0, 44, 44, [0.7, 0.55, 0.3, 0.8], 0, "Ring"),
                shape("Wave 1", 0, 0, 22, 22, ACCENT, 0, "Ring"),
                shape("Centre", 0, 0, 8, 8, ACCENT, 0, "Circle")]
    raise ValueError(kind)


# ---- figures from the templates ----

def load_template(name):
    with open(os.path.join(ASSETS, name + ".json")) as f:
        return json.load(f)


def comp(t, kind):
    return next((c for c in t.get("components", []) if c["type"] == kind), None)


def fmt(v):
    return "%.7g" % v


def figures(template):
    """Labels and authored values of the three figure rows."""
    t = load_template(template)
    charge, rocket, quake = comp(t, "Charge"), comp(t, "Lrocket"), comp(t, "EarthQuake")
    if charge and charge.get("overrideForce", True):
        return ["Power", "Radius", "Time"], ["", "", ""]  # filled in by the browser
    if rocket and rocket.get("onceShot"):
        return ["Speed", "Size", ""], ["", "", ""]  # filled in by the browser
    if quake:
        return ["Power", "Radius", "Time"], [fmt(quake["strength"]), fmt(quake["radius"]), fmt(quake["duration"])]
    field = comp(load_template(charge["ForceExplosion"]["template"]), "Explosion")
    return ["Power", "Radius", "Time"], [fmt(field["Hit"]), fmt(field["distance"]), fmt(field["duration"])]


# ---- slots and pages ----

COLS, ROWS = 3, 2


def slot(index, title, template, kind, marker=None):
    col, row = index % COLS, index // COLS
    cell = rect((col / COLS, 1 - (row + 1) / ROWS), ((col + 1) / COLS, 1 - row / ROWS), size=(-14, -14))
    names, values = figures(template)
    rows = []
    for r in range(3):
        rows.append(obj(f"Row {r}", [rect((0, 1), (1, 1), (0.5, 1), (0, -r * 26), (-20, 26))], [
            obj("Value", [stretch(), text(values[r], 19, WHITE, 5, True)]),
            obj("Label", [stretch(), text(names[r], 18, DIM, 3)]),
        ]))
    picture = obj("Picture", [rect((0.5, 0), (0.5, 0), (0.5, 1), (0, -4), (220, 100))], icon_parts(kind))
    children = [
        # 0: the title (the weapon's name) with the picture under it
        obj("Title", [rect((0, 1), (1, 1), (0.5, 1), (0, -8), (-16, 30)), text(title, 21, WHITE, 4, True)], [picture]),
        # 1: the lock overlay, child 0 its text
        obj("Lock", [stretch(), image([0.03, 0.04, 0.06, 0.86], 12, ray=True)], [
            # over the picture, clear of the figures below it
            obj("Days", [rect((0, 1), (1, 1), (0.5, 0.5), (0, -124), (0, 32)), text("0/1 days", 26, ACCENT, 4, True)]),
            obj("Shackle", [rect((0.5, 1), (0.5, 1), (0.5, 0.5), (0, -62), (30, 30)), image(DIM, 0, "Ring")]),
            obj("Body", [rect((0.5, 1), (0.5, 1), (0.5, 0.5), (0, -82), (40, 28)), image(DIM, 5)]),
        ], active=False),
        # 2: the figures, three rows, child 0 of each the value
        obj("Figures", [rect((0, 1), (1, 1), (0.5, 1), (0, -150), (0, 80))], rows),
    ]
    if marker:
        children.append(marker)
    return obj(f"Slot {index}", [cell, image([0.14, 0.16, 0.2, 0.96], 12, ray=True),
                                 {"type": "Button", "onClick": [call("SetWeapon", index)]}], children)


def marker():
    bar = [0.3, 0.82, 0.42, 0.95]
    return obj("Selection Marker", [rect((0, 0), (1, 1), size=(6, 6))], [
        shape_abs("Top", (0, 1), (1, 1), (0.5, 1), (0, 0), (0, 4), bar),
        shape_abs("Bottom", (0, 0), (1, 0), (0.5, 0), (0, 0), (0, 4), bar),
        shape_abs("Left", (0, 0), (0, 1), (0, 0.5), (0, 0), (4, 0), bar),
        shape_abs("Right", (1, 0), (1, 1), (1, 0.5), (0, 0), (4, 0), bar),
        obj("Badge", [rect((1, 1), (1, 1), (1, 1), (-8, -8), (30, 30)), image(GREEN, 0, "Circle")], [
            obj("Tick", [stretch(6), image([0.05, 0.15, 0.07, 1.0], 0, "Checkmark")])]),
    ], oid="curWeapon", active=False)


def shape_abs(name, amin, amax, pivot, pos, size, color):
    return obj(name, [rect(amin, amax, pivot, pos, size), image(color)])


def page(index, slots):
    children = [slot(i, t, tpl, icon, marker() if (index == 0 and i == 0) else None)
                for i, (t, tpl, mode, icon) in enumerate(slots)]
    # Three by two on wide screens, two by three on tall ones.
    grid = {"type": "GridAnchors", "columns": COLS, "rows": ROWS, "portraitColumns": 2, "portraitRows": 3,
            "spacing": 14}
    return obj(f"Page {index}", [stretch(), grid], children, oid=f"page{index}", active=(index == 0))


def input_row(i, caption, unit, op, oid):
    y = -70 - i * 64
    return obj(caption, [rect((0.5, 1), (0.5, 1), (0.5, 1), (0, y), (600, 54))], [
        obj("Label", [rect((0, 0), (0, 1), (0, 0.5), (0, 0), (170, 0)), text(caption, 22, WHITE, 3, True)]),
        obj("Field", [rect((0, 0.5), (0, 0.5), (0, 0.5), (170, 0), (150, 48)),
                      image([0.08, 0.09, 0.12, 1.0], 8, ray=True),
                      {"type": "InputField", "contentType": 2, "characterLimit": 12,
                       "textComponent": {"ref": oid + "Text"}, "caretColor": [0.95, 0.96, 0.98, 1.0],
                       "onEndEdit": [call(op)]}], [
            obj("Text", [stretch(10), text("", 22, WHITE, 3)], oid=oid + "Text"),
        ], oid=oid),
        obj("Unit", [rect((0, 0), (0, 1), (0, 0.5), (328, 0), (50, 0)), text(unit, 18, DIM, 3)]),
        obj("Suggested", [rect((1, 0), (1, 1), (1, 0.5), (0, 0), (220, 0)),
                          image([0.12, 0.14, 0.18, 0.9], 8)], [
            obj("Caption", [rect((0, 0), (1, 1), pos=(10, 0), size=(-20, 0)), text("suggested", 16, DIM, 3)]),
            obj("Value", [rect((0, 0), (1, 1), pos=(-10, 0), size=(-20, 0)), text("", 22, ACCENT, 5, True)],
                oid=oid + "Suggest"),
        ]),
    ])


def custom_page():
    rows = [input_row(0, "Power", "", "SetCPower", "cusPower"),
            input_row(1, "Radius", "m", "SetCRadius", "cusRadius"),
            input_row(2, "Duration", "s", "SetCDuration", "cusDuration")]
    heading = obj("Heading", [rect((0.5, 1), (0.5, 1), (0.5, 1), (0, -10), (600, 44)),
                              text("Custom charge: type its power, radius and duration", 20, DIM, 4)])
    mode = obj("Fire Mode", [rect((0.5, 1), (0.5, 1), (0.5, 1), (-150, -266), (300, 54)),
                             {"type": "Toggle", "isOn": False, "graphic": {"ref": "shootTglOn"},
                              "targetGraphic": {"ref": "shootTglBg"}, "onValueChanged": [call("FireMod")]}], [
        obj("Background", [stretch(), image([0.1, 0.35, 0.6, 0.95], 10, ray=True)], oid="shootTglBg"),
        obj("Fired", [stretch(), image([0.75, 0.16, 0.1, 0.98], 10)], oid="shootTglOn"),
        obj("Caption", [stretch(), text("PLACED", 20, WHITE, 4, True)], oid="fireModeT"),
    ], oid="shootTgl")
    mode_caption = obj("Mode Caption", [rect((0.5, 1), (0.5, 1), (0.5, 1), (-150, -322), (300, 24)),
                                        text("tap to switch placed / fired", 15, DIM, 4)])
    visual = obj("Visual", [rect((0.5, 1), (0.5, 1), (0.5, 1), (150, -266), (300, 54)),
                            image([0.12, 0.14, 0.18, 0.9], 10)], [
        obj("Previous", [rect((0, 0.5), (0, 0.5), (0, 0.5), (4, 0), (50, 46)), image([0.24, 0.28, 0.34, 1], 8, ray=True),
                         {"type": "Button", "onClick": [call("ExplosionVisual", False)]}], [
            obj("Arrow", [stretch(12), image(WHITE, 0, "ArrowLeft")])]),
        obj("Caption", [rect((0, 0), (1, 1), pos=(0, 8), size=(-110, -16)), text("Visual", 16, DIM, 4)]),
        obj("Index", [rect((0, 0), (1, 1), pos=(0, -9), size=(-110, -18)), text("1/2", 20, WHITE, 4, True)],
            oid="explVisT"),
        obj("Next", [rect((1, 0.5), (1, 0.5), (1, 0.5), (-4, 0), (50, 46)), image([0.24, 0.28, 0.34, 1], 8, ray=True),
                     {"type": "Button", "onClick": [call("ExplosionVisual", True)]}], [
            obj("Arrow", [stretch(12), image(WHITE, 0, "ArrowRight")])]),
    ])
    equip = button("Equip", rect((0.5, 1), (0.5, 1), (0.5, 1), (-60, -356), (240, 60)), [0.22, 0.55, 0.3, 1.0],
                   "EQUIP", [call("EquipWeapon")], 24)
    mark = obj("Equipped", [rect((0.5, 1), (0.5, 1), (0, 1), (72, -356), (170, 60))], [
        obj("Badge", [rect((0, 0.5), (0, 0.5), (0, 0.5), (0, 0), (34, 34)), image(GREEN, 0, "Circle")], [
            obj("Tick", [stretch(7), image([0.05, 0.15, 0.07, 1.0], 0, "Checkmark")])]),
        obj("Label", [rect((0, 0), (1, 1), pos=(22, 0), size=(-44, 0)), text("Equipped", 20, GREEN, 3, True)]),
    ], oid="eqipedMark", active=False)
    return obj("Page 1", [stretch()], [heading] + rows + [mode, mode_caption, visual, equip, mark],
               oid="page1", active=False)


def browser():
    n = len(PACKS)
    tabs = []
    for i, (name, tab, daily, _) in enumerate(PACKS):
        tabs.append(obj(f"{tab} Tab", [rect((i / n, 0), ((i + 1) / n, 1), size=(-8, 0)),
                                       image([0.2, 0.23, 0.28, 1.0], 10, ray=True),
                                       {"type": "Button", "onClick": [call("SetPack", i)]}], [
            obj("Selected", [rect((0, 0), (1, 1)), image([0.95, 0.62, 0.18, 1.0], 10)], oid=f"tabMark{i}",
                active=(i == 0)),
            label("Label", tab, 20, WHITE, 4, True),
        ]))
    pages = [custom_page() if i == 1 else page(i, slots) for i, (_, _, _, slots) in enumerate(PACKS)]
    panel = obj("Browser Panel", [stretch(), image([0.05, 0.06, 0.08, 1.0], 0, ray=True)], [
        obj("Header", [rect((0, 1), (1, 1), (0.5, 1), (0, -10), (-32, 56))], [
            obj("Title", [rect((0, 0), (1, 1), size=(0, 0)), text("WEAPONS", 28, WHITE, 3, True)]),
            button("Play", rect((1, 0.5), (1, 0.5), (1, 0.5), (0, 0), (170, 52)), [0.22, 0.55, 0.3, 1.0], "PLAY",
                   [call("GoPlay")], 24),
        ]),
        obj("Tabs", [rect((0, 1), (1, 1), (0.5, 1), (0, -74), (-32, 50))], tabs),
        obj("Pages", [rect((0, 0), (1, 1), (0.5, 1), (0, -136), (-32, -148))], pages),
    ], oid="weaponBrowser")
    return obj("Weapon Browser", [{"type": "RectTransform"}, {"type": "Canvas", "sortingOrder": 20},
                                  {"type": "CanvasScaler", "uiScaleMode": 1, "referenceResolution": [1280, 720],
                                   "matchWidthOrHeight": 0.5}], [panel])


def weaponer():
    packs = []
    for i, (name, tab, daily, slots) in enumerate(PACKS):
        packs.append({"packName": name, "pack": {"ref": f"page{i}"},
                      "wepPref": [{"template": tpl} for (_, tpl, _, _) in slots],
                      "useType": [mode for (_, _, mode, _) in slots], "daily": daily})
    return {
        "type": "Weaponer",
        "packs": packs,
        "setter": {"ref": "weaponBrowser"},
        "menubat": {"ref": "weaponUi"},
        "placeUI": {"ref": "placeButton"},
        "curWeapon": {"ref": "curWeapon"},
        "wepName": {"ref": "weaponLabel"},
        "tabMarks": [{"ref": f"tabMark{i}"} for i in range(len(PACKS))],
        "inputStats": [{"ref": "cusPower"}, {"ref": "cusRadius"}, {"ref": "cusDuration"}],
        "suggestStatsT": [{"ref": "cusPowerSuggest"}, {"ref": "cusRadiusSuggest"}, {"ref": "cusDurationSuggest"}],
        "shootTgl": {"ref": "shootTgl"},
        "customBul": {"template": "weapons/custom_charge"},
        "customBulFire": {"template": "weapons/custom_shot"},
        "explosVisPresets": [{"template": "effects/explosion_fire"}, {"template": "effects/explosion_fire_big"}],
        "explosVisPresets2": [{"template": "effects/explosion_dust"}, {"template": "effects/explosion_dust_big"}],
        "eqipedMark": {"ref": "eqipedMark"},
        "explVisT": {"ref": "explVisT"},
        "fireModeT": {"ref": "fireModeT"},
    }


def main():
    with open(SCENE) as f:
        scene = json.load(f)
    objects = scene["objects"]
    player = next(o for o in objects if o.get("id") == "player")
    # The browser takes the place of the one already there (or of the old weapon cycle), else goes last.
    comps = player["components"]
    at = next((i for i, c in enumerate(comps) if c["type"] in ("Weaponer", "WeaponHand")), len(comps))
    comps = [c for c in comps[:at] if c["type"] not in ("Weaponer", "WeaponHand")] + [weaponer()] + \
        [c for c in comps[at:] if c["type"] not in ("Weaponer", "WeaponHand")]
    for c in comps:
        if c["type"] == "DesktopController":
            blockers = c.setdefault("blockers", [])
            # The keys and mouse belong to the browsers while they are shown.
            panels = [{"ref": "weaponBrowser"}]
            if any(o.get("id") == "mapUi" for o in objects):
                panels.append({"ref": "mapUi"})
            for ref in panels:
                if ref not in blockers:
                    blockers.append(ref)
    player["components"] = comps
    weapon_ui = next(o for o in objects if o.get("name") == "Weapon UI")
    weapon_ui["id"] = "weaponUi"
    # The weapon box in play shows the weapon in hand and opens the browser.
    for child in weapon_ui.get("children", []):
        if child.get("name") == "Weapon Button":
            for c in child["components"]:
                if c["type"] == "Button":
                    c["onClick"] = [call("Changer")]
    objects[:] = [o for o in objects if o.get("name") != "Weapon Browser"]
    objects.insert(objects.index(weapon_ui) + 1, browser())
    with open(SCENE, "w") as f:
        f.write(json.dumps(scene, indent=1, ensure_ascii=False) + "\n")


if __name__ == "__main__":
    main()
