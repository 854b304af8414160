#!/usr/bin/python3
# Reads the testing screen through the accessibility tree (AT-SPI) and finds the question on
# it in the bank file: prints the number of its right option, the process line, and the
# question's text. With PREVIOUS (the process line the last call printed: it names the question's
# number), it waits for the next question. What it prints was read twice in a row, so that a
# screen caught half-way through its change to the next question is never taken.
# Usage: screen_question.py APP_PID EXAMDATA_XML [PREVIOUS]
#        screen_question.py --start-bus
import re
import sys
import time

from atspi_app import Atspi, application, start_bus


def bank_questions(path):
    """(question text, answers) -> number of the right answer, from examdata.xml; 0 where
    questions with the same text and answers (and other pictures) have different right answers."""
    text = open(path, "rb").read().decode("cp1251")
    found = {}
    for m in re.finditer(r"<QUESTION\b[^>]*>(.*?)</QUESTION>", text, re.S):
        body = m.group(1)
        question = body.split("<", 1)[0].strip()
        answers, right = [], 0
        for a in re.finditer(r"<ANSWER\b([^>]*)>(.*?)</ANSWER>", body, re.S):
            answers.append(a.group(2).strip())
            if re.search(r'correct\s*=\s*"YES"', a.group(1), re.I):
                right = len(answers)
        key = (question, tuple(answers[:5]))
        found[key] = right if found.get(key, right) == right else 0
    return found


def collect(node, labels, options, depth=0):
    """The labels and the shown radio buttons under node, in the tree's order (the question and
    the answers sit inside scroll areas)."""
    for i in range(node.get_child_count() if depth < 8 else 0):
        c = node.get_child_at_index(i)
        if c is None:
            continue
        role = c.get_role()
        if role == Atspi.Role.LABEL:
            labels.append(c.get_name())
        elif role == Atspi.Role.RADIO_BUTTON:
            if c.get_state_set().contains(Atspi.StateType.VISIBLE):
                options.append(c.get_name())
        else:
            collect(c, labels, options, depth + 1)


def window(pid, name):
    app = application(pid)
    for j in range(app.get_child_count() if app is not None else 0):
        w = app.get_child_at_index(j)
        if w is not None and w.get_name() == name:
            return w
    return None


def main():
    if sys.argv[1] == "--start-bus":
        start_bus()
        return 0
    pid, bank = int(sys.argv[1]), bank_questions(sys.argv[2])
    previous = sys.argv[3] if len(sys.argv) > 3 else None
    # The question shown is waited for, however busy the machine; the bound only ends a run
    # that went wrong.
    deadline = time.time() + 120
    last = None
    while time.time() < deadline:
        form = window(pid, "TestingForm")
        seen = None
        if form is not None:
            labels, options = [], []
            collect(form, labels, options)
            process = next((l for l in labels if l.startswith("Идет тестирование") or l.startswith("Экзамен")), "")
            for label in labels:
                right = bank.get((label.strip(), tuple(options)))
                if right == 0:
                    print(f"the right answer of «{label.strip()}» depends on its picture", file=sys.stderr)
                    return 1
                if right and process != previous:
                    seen = (right, process, label.strip())
                    break
        if seen is not None and seen == last:
            print(*seen, sep="\n")
            return 0
        last = seen
        time.sleep(0.1 if seen else 0.25)
    print("no known question on the testing screen", file=sys.stderr)
    return 1


sys.exit(main())
