"""English words respelled for festival's voices of other languages (Italian, Czech, Finnish,
Catalan), so that they say the English sounds with their own: speakers with an accent, as real
users have, where the voice reading English spelling by its own rules would say another word
("favorites" as "fa-vo-ri-tes"). From the pronunciation dictionary (ARPAbet) to each language's
letters, ASCII only.
"""
import os

DICT = "/usr/share/pocketsphinx/model/en-us/cmudict-en-us.dict"
# festival voice -> language.
VOICES = {"lp_diphone": "it", "pc_diphone": "it", "czech_dita": "cs", "czech_krb": "cs",
          "czech_machac": "cs", "czech_ph": "cs", "hy_fi_mv_diphone": "fi", "suo_fi_lj_diphone": "fi",
          "upc_ca_ona_hts": "ca"}
COMMON = {"AA": "a", "AE": "e", "AH": "a", "AO": "o", "AW": "au", "AY": "ai", "B": "b", "D": "d", "DH": "d",
          "EH": "e", "ER": "er", "EY": "ei", "F": "f", "G": "g", "HH": "h", "IH": "i", "IY": "i", "JH": "dz",
          "K": "k", "L": "l", "M": "m", "N": "n", "NG": "ng", "OW": "ou", "OY": "oi", "P": "p", "R": "r",
          "S": "s", "SH": "s", "T": "t", "TH": "t", "UH": "u", "UW": "u", "V": "v", "W": "u", "Y": "i",
          "Z": "z", "ZH": "z", "CH": "c"}
LANG = {
    "it": {"HH": "", "CH": "ci", "JH": "gi", "SH": "sci", "Z": "s", "ZH": "g", "K": "c", "G": "g"},
    "cs": {"AY": "aj", "EY": "ej", "OY": "oj", "Y": "j", "W": "v", "NG": "n", "CH": "c"},
    "fi": {"IY": "ii", "UW": "uu", "Y": "j", "W": "v", "Z": "s", "ZH": "s", "CH": "ts", "JH": "ts", "SH": "s"},
    "ca": {"HH": "", "CH": "tx", "JH": "tj", "SH": "x", "ZH": "j", "K": "k"},
}
FRONT = "eiy"


def pronunciations():
    out = {}
    with open(DICT, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if len(parts) > 1 and "(" not in parts[0]:
                out[parts[0]] = [p.rstrip("012") for p in parts[1:]]
    return out


def spell(phones, lang):
    table = dict(COMMON, **LANG[lang])
    letters = [table[p] for p in phones]
    # The unstressed vowel as a reader of the English letters says it ("cancel" as "kensel"), and
    # the open "o" of "stop" and "options" as an "o" (an "a" before r: "alarm").
    for i, p in enumerate(phones):
        if p == "AH" and i > 0:
            letters[i] = "e"
        if p == "AA" and (i + 1 == len(phones) or phones[i + 1] != "R"):
            letters[i] = "o"
    if lang == "it":
        # c and g are hard before a, o, u and consonants, soft before e and i.
        for i, p in enumerate(phones):
            nxt = letters[i + 1][:1] if i + 1 < len(letters) else ""
            if p in ("K", "G") and nxt in ("e", "i"):
                letters[i] += "h"
            if p in ("CH", "JH", "SH") and nxt in ("i", "e"):
                letters[i] = letters[i][:-1]
    return "".join(letters)


_PRON = None


def respell(text, voice):
    """`text` as the festival voice of another language would say it in English; None when a
    word has no pronunciation."""
    global _PRON
    if _PRON is None:
        _PRON = pronunciations()
    words = []
    for w in text.split():
        key = {"ok": "okay"}.get(w.lower(), w.lower())
        if key not in _PRON:
            return None
        words.append(spell(_PRON[key], VOICES[voice]))
    return " ".join(words)


if __name__ == "__main__":
    import sys
    for v in VOICES:
        print(v, [respell(w, v) for w in sys.argv[1:]])
