"""The main window and the application's lifecycle, in the real app."""

import os
import subprocess

from harness import APPLICATION_ID, DEFAULT_TIMEOUT, AppTestCase, WINDOW_TITLE, wait_until, poll


class MainWindow(AppTestCase):
    def test_opens_titled_sized_and_centred(self):
        window = self.wait_for_window()
        self.assertEqual(self.server.wait_for_result("loaded"), {"width": 1100, "height": 780})
        name = self.display.xdotool("getwindowname", window).stdout.strip()
        self.assertEqual(name, WINDOW_TITLE)
        geometry = dict(line.strip().split(": ", 1) for line in
                        self.display.xdotool("getwindowgeometry", window).stdout.splitlines()[1:])
        x, y = (int(v) for v in geometry["Position"].split()[0].split(","))
        width, height = (int(v) for v in geometry["Geometry"].split("x"))
        self.assertLess(abs(x + width / 2 - 960), 40, "not centred horizontally")
        self.assertLess(abs(y + height / 2 - 540), 60, "not centred vertically")

    def test_cannot_be_made_smaller_than_the_minimum(self):
        window = self.wait_for_window()
        self.server.wait_for_result("loaded")
        self.display.xdotool("windowsize", window, "200", "200")
        size = self.server.wait_for_result("resized")
        self.assertEqual(size, {"width": 420, "height": 600})

    def test_keeps_its_program_name_and_the_window_carries_the_identifier(self):
        window = self.wait_for_window()
        # ps, top and pgrep see the program's own name (the kernel keeps 15 bytes).
        with open(f"/proc/{self.app.process.pid}/comm") as comm:
            self.assertEqual(comm.read().strip(), self.program.name[:15])
        found = subprocess.run(["pgrep", "-x", self.program.name[:15]], capture_output=True,
                               text=True)
        self.assertIn(str(self.app.process.pid), found.stdout.split())
        # Docks match the window to the desktop entry's StartupWMClass by its class.
        wm_class = subprocess.run(["xprop", "-id", window, "WM_CLASS"], env=self.display.env,
                                  capture_output=True, text=True, check=True).stdout
        self.assertEqual(wm_class.split("=", 1)[1].strip(),
                         f'"{APPLICATION_ID}", "{APPLICATION_ID}"')

    def test_page_sees_keys_first_and_edit_shortcuts_work_in_fields(self):
        window = self.wait_for_window()
        self.server.wait_for_result("loaded")
        self.display.xdotool("windowfocus", "--sync", window)
        self.display.xdotool("type", "abc")
        self.server.wait_for_result("keydown", count=3)
        self.key(window, "ctrl+a")
        self.key(window, "ctrl+c")
        self.key(window, "End")
        self.key(window, "ctrl+v")
        self.display.xdotool("type", "!")
        # Select all, copy and paste acted on the field, and the page saw each key.
        self.assertEqual(self.server.wait_for_result("field", count=5), "abcabc!")
        # Each key is reported on its own, so the last may still be on its way.
        wanted = {"a", "c", "End", "v", "!"}
        wait_until(lambda: wanted <= set(self.server.results_named("keydown")), DEFAULT_TIMEOUT,
                   "every key reported", self.server.condition)


class Ending(AppTestCase):
    def test_close_button_ends_the_process_with_0(self):
        window = self.wait_for_window()
        self.press_close_button(window)
        self.assertEqual(self.app.wait_for_exit(), 0)

    def test_ctrl_w_ends_the_process_with_0(self):
        window = self.wait_for_window()
        self.key(window, "ctrl+w")
        self.assertEqual(self.app.wait_for_exit(), 0)

    def test_ctrl_q_ends_the_process_with_0(self):
        window = self.wait_for_window()
        self.key(window, "ctrl+q")
        self.assertEqual(self.app.wait_for_exit(), 0)
        self.assertEqual(self.app.shell_stderr(), [])


class Launching(AppTestCase):
    launch = False

    def test_closed_standard_output_does_not_stop_it(self):
        self.app = self.start_app(close_stdout=True)
        window = self.wait_for_window()
        self.press_close_button(window)
        self.assertEqual(self.app.wait_for_exit(), 0)

    def test_no_display_exits_101_with_the_message(self):
        env = {k: v for k, v in self.display.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        result = subprocess.run([str(self.program)], env=env, capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 101)
        lines = [line for line in result.stderr.splitlines() if "Gtk-" not in line]
        self.assertEqual(len(lines), 1, result.stderr)
        self.assertTrue(lines[0].startswith("error while running Halvardine Desktop: "), lines[0])

    def test_second_launch_activates_the_first(self):
        first = self.start_app()
        window = self.wait_for_window()
        second = self.start_app()
        self.assertEqual(second.wait_for_exit(), 0)
        self.assertEqual(self.visible_windows(), [window])
        self.assertIsNone(first.process.poll())

    def test_second_launch_restores_the_minimised_window_on_the_current_workspace(self):
        self.app = self.start_app()
        window = self.wait_for_window()
        wmctrl = lambda *args: subprocess.run(["wmctrl", *args], env=self.display.env, check=True)
        wmctrl("-n", "2")
        wmctrl("-i", "-r", window, "-t", "1")
        self.display.xdotool("windowminimize", "--sync", window)
        self.assertEqual(self.visible_windows(), [])
        self.assertEqual(self.start_app().wait_for_exit(), 0)
        self.assertEqual(poll(self.visible_windows, DEFAULT_TIMEOUT, "the window shown"), [window])
        desktop = subprocess.run(["xprop", "-id", window, "_NET_WM_DESKTOP"], env=self.display.env,
                                 capture_output=True, text=True, check=True).stdout
        self.assertEqual(desktop.split("=", 1)[1].strip(), "0")
        current = subprocess.run(["xprop", "-root", "_NET_CURRENT_DESKTOP"], env=self.display.env,
                                 capture_output=True, text=True, check=True).stdout
        self.assertEqual(current.split("=", 1)[1].strip(), "0")
