#!/usr/bin/python3
"""The login form and a message dialog as a screen reader meets them, over AT-SPI.

Starts the real app on the session bus it is given (the tests' private one), with Qt's AT-SPI
bridge on, and reads the accessibility tree the app publishes: the form's fields, check box,
button and field icons by name and role; then presses "Ingresar" through the button's action,
as an assistive tool would, and waits for the message dialog the failed sign-in shows, which
must be published as a dialog with its text as description.

    atspi_login.py QUELVAN_DESKTOP_EXECUTABLE
"""

import os
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402

APP_START_SECONDS = 60
DIALOG_SECONDS = 60
POLL_SECONDS = 0.1


def wait_for(what, seconds, describe):
    """Polls `what` until it answers something, for at most `seconds`."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            found = what()
        except Exception:  # the tree changes under a reader: ask again
            found = None
        if found:
            return found
        time.sleep(POLL_SECONDS)
    raise AssertionError("not seen within %d s: %s" % (seconds, describe))


def find_app(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def find(root, role, name):
    return pyatspi.findDescendant(
        root, lambda node: node is not None and node.getRole() == role and node.name == name)


def check_form(app):
    expected = [
        (pyatspi.ROLE_TEXT, "Correo / No Empleado"),
        (pyatspi.ROLE_PASSWORD_TEXT, "Contraseña"),
        (pyatspi.ROLE_TEXT, "Id de Empresa"),
        (pyatspi.ROLE_CHECK_BOX, "Recordar los datos del último usuario logueado"),
        (pyatspi.ROLE_PUSH_BUTTON, "Ingresar"),
        (pyatspi.ROLE_PUSH_BUTTON, "Icono de usuario"),
        (pyatspi.ROLE_PUSH_BUTTON, "Icono de contraseña"),
        (pyatspi.ROLE_PUSH_BUTTON, "Icono de empresa"),
    ]
    for role, name in expected:
        wait_for(lambda: find(app, role, name), APP_START_SECONDS,
                 "%s named %r" % (pyatspi.Role(role), name))
    focused = wait_for(
        lambda: pyatspi.findDescendant(
            app, lambda node: node is not None and node.getState().contains(pyatspi.STATE_FOCUSED)),
        APP_START_SECONDS, "a focused control")
    if not focused.name:
        raise AssertionError("the focused control has no name: %s" % focused.getRoleName())


def check_dialog(app):
    button = find(app, pyatspi.ROLE_PUSH_BUTTON, "Ingresar")
    action = button.queryAction()
    action.doAction(0)
    dialog = wait_for(lambda: find(app, pyatspi.ROLE_DIALOG, "Quelvan Desktop"), DIALOG_SECONDS,
                      "a dialog named 'Quelvan Desktop'")
    if not dialog.description:
        raise AssertionError("the dialog has no description")
    wait_for(lambda: find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Aceptar"), DIALOG_SECONDS,
             "the dialog's 'Aceptar'")


def main():
    executable = sys.argv[1]
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_DATA_HOME=os.path.join(home, "data"), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.setdefault("QT_QPA_PLATFORM", "offscreen")
        app_process = subprocess.Popen([executable], env=env, stdout=subprocess.PIPE,
                                       stderr=subprocess.STDOUT)
        try:
            app = wait_for(lambda: find_app(app_process.pid), APP_START_SECONDS,
                           "the app on the accessibility bus")
            check_form(app)
            check_dialog(app)
        except AssertionError as failure:
            print("FAIL: %s" % failure)
            return 1
        finally:
            app_process.terminate()
            try:
                output, _ = app_process.communicate(timeout=20)
            except subprocess.TimeoutExpired:
                app_process.kill()
                output, _ = app_process.communicate()
            sys.stdout.write(output.decode(errors="replace")[-4000:])
    print("PASS: the login form's names and roles, and its message dialog, over AT-SPI")
    return 0


if __name__ == "__main__":
    sys.exit(main())
