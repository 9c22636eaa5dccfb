#!/usr/bin/python3
"""What a screen reader finds in the configuration dialog.

Usage: dialog_atspi.py OUT PIXSAV [ARG...]

Run inside a private session bus (dbus-run-session). Starts PIXSAV ARG...
on $DISPLAY with the accessibility bridge, finds its window in the at-spi
tree and writes to the file OUT one line per object that has a name or a
relation:

    object<TAB>ROLE<TAB>NAME<TAB>LABELLED-BY<TAB>LABEL-FOR

(names of the targets, joined by '|'), a line per slider end,

    value<TAB>NAME<TAB>POSITION<TAB>TEXT

and the focused object at the start,

    focus<TAB>ROLE<TAB>NAME

then presses Cancel through at-spi and waits for PIXSAV to end. Exits 77
when at-spi cannot be used here, 1 when the dialog is not found.
"""
import os
import subprocess
import sys
import time

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
except (ImportError, ValueError) as error:
    print("at-spi is not available: %s" % error, file=sys.stderr)
    sys.exit(77)


def find_app(pid, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is not None and app.get_process_id() == pid and app.get_child_count() > 0:
                    return app
            except GLib.Error:
                pass
        time.sleep(0.1)
    return None


def walk(obj):
    yield obj
    for i in range(obj.get_child_count()):
        child = obj.get_child_at_index(i)
        if child is not None:
            yield from walk(child)


def targets(obj, relation_type):
    names = []
    for relation in obj.get_relation_set():
        if relation.get_relation_type() == relation_type:
            for i in range(relation.get_n_targets()):
                names.append(relation.get_target(i).get_name())
    return "|".join(names)


def main():
    out = open(sys.argv[1], "w")
    env = dict(os.environ)
    env.pop("NO_AT_BRIDGE", None)
    env["GTK_MODULES"] = ""
    program = subprocess.Popen(sys.argv[2:], env=env)
    try:
        app = find_app(program.pid, 20)
        if app is None:
            print("the dialog is not in the accessibility tree", file=sys.stderr)
            return 1
        cancel = None
        sliders = []
        focus = None
        for obj in walk(app):
            role = obj.get_role_name()
            name = obj.get_name() or ""
            labelled_by = targets(obj, Atspi.RelationType.LABELLED_BY)
            label_for = targets(obj, Atspi.RelationType.LABEL_FOR)
            if name or labelled_by or label_for:
                print("object\t%s\t%s\t%s\t%s" % (role, name, labelled_by, label_for), file=out)
            if role == "slider":
                sliders.append(obj)
            if role == "push button" and name == "Cancel":
                cancel = obj
            if obj.get_state_set().contains(Atspi.StateType.FOCUSED):
                focus = obj
        if focus is not None:
            print("focus\t%s\t%s" % (focus.get_role_name(), focus.get_name() or ""), file=out)
        for slider in sliders:
            # (the interfaces are mixed into one object: Value's get_text
            # is named through its class)
            low, high = Atspi.Value.get_minimum_value(slider), Atspi.Value.get_maximum_value(slider)
            for position in (low, (low + high) / 2, high):
                Atspi.Value.set_current_value(slider, position)
                time.sleep(0.2)
                print("value\t%s\t%g\t%s" % (slider.get_name(), position, Atspi.Value.get_text(slider) or ""), file=out)
        out.close()
        if cancel is not None:
            Atspi.Action.do_action(cancel, 0)
        return 0
    finally:
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()


if __name__ == "__main__":
    sys.exit(main())
