#!/usr/bin/env python3
"""Menus and shortcuts of the main window, as the page and the user see them: reload with its
question, page zoom, the edit keys reaching the page, and the primary menu.

    test_menus.py --binary path/to/kestrino [--artifacts DIR] [unittest options]

Keys are real X key events (xdotool) in the focused main window; the primary menu is read through
the accessibility bus and clicked with the real pointer.
"""

import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import driver  # noqa: E402
import sandbox  # noqa: E402
from driver import LEAVE_QUESTION as QUESTION, STAY, WORKSPACE_ORIGIN  # noqa: E402

# The yellow of the window page's blocks (service/pages/window.html).
BLOCK_RGB = (0xF2, 0xC1, 0x4E)
MENU_TITLES = ["Kestrino", "ファイル", "編集", "表示", "ウィンドウ", "ヘルプ"]


def setUpModule():
    driver.enter()


class MenuTest(driver.WindowCase):
    # Reload.

    def test_reload_asks_first_while_the_page_holds_unsaved_work(self):
        page = self.fresh_page()
        self.driver.command(page, do="hold-leaving")
        self.driver.state(page)  # the listener is in place once the page answers
        mark = self.driver.mark()
        self.keys("ctrl+r")
        question = self.dialogs.wait(QUESTION)
        question.screenshot("reload-question")
        self.assertEqual(question.texts()[0], QUESTION)
        self.assertEqual(question.buttons(), [STAY, "このまま再読み込み"])
        question.press(STAY)
        self.dialogs.wait_gone(question)
        time.sleep(self.quiet_seconds)
        self.assert_page_stays(page, mark, "after 編集に戻る")

        self.keys("ctrl+r")
        question = self.dialogs.wait(QUESTION)
        question.press("このまま再読み込み")
        load = self.driver.wait_load(mark, page.href)
        self.assertNotEqual(load["detail"]["instance"], page.instance)

    def test_reload_without_unsaved_work_reloads_at_once(self):
        page = self.fresh_page()
        mark = self.driver.mark()
        self.keys("ctrl+r")
        load = self.driver.wait_load(mark, page.href)
        self.assertNotEqual(load["detail"]["instance"], page.instance)
        self.assertEqual(self.dialogs.shown(), {}, "a question came without unsaved work")

    # Zoom and the window.

    def wait_width(self, mark, accept, what):
        return self.driver.wait_report(
            what, lambda r: r.get("event") == "resize" and accept(r["detail"]["width"]),
            mark, timeout=15)["detail"]["width"]

    def test_zoom_keys_scale_the_page_and_ctrl_0_only_shows_the_window(self):
        page = self.fresh_page()
        normal = self.driver.state(page)["width"]
        mark = self.driver.mark()
        self.keys("ctrl+plus")
        larger = self.wait_width(mark, lambda w: w < normal - 20, "the page zoomed in")

        mark = self.driver.mark()
        self.keys("ctrl+0")
        time.sleep(2)
        self.assertEqual(self.driver.since(mark, "resize"), [], "Ctrl+0 changed the zoom")
        self.assertEqual(self.driver.state(page)["width"], larger)
        self.assertIn(str(self.window), self.driver.visible_windows())

        mark = self.driver.mark()
        self.keys("ctrl+minus")
        self.wait_width(mark, lambda w: abs(w - normal) <= 2, "the page back at its size")
        self.assertEqual(self.driver.loads_since(mark), [])

    def test_zoom_out_leaves_nothing_of_the_larger_page_drawn(self):
        # The blocks shrink to 0.9 x 0.9 of their area; whatever the page no longer covers must be
        # drawn again, not keep the old picture.
        page = self.fresh_page("/app/kestrino/e2e/window?background=none")
        normal = self.driver.state(page)["width"]
        before = self.box.screenshot(self.window, name="zoom-paint-before")
        mark = self.driver.mark()
        self.keys("ctrl+minus")
        self.wait_width(mark, lambda w: w > normal + 20, "the page zoomed out")
        time.sleep(1)
        after = self.box.screenshot(self.window, name="zoom-paint-after")
        blocks_before, blocks_after = (shot.share_near(BLOCK_RGB) for shot in (before, after))
        self.assertGreater(blocks_before, 0.02, "the page's blocks were not on screen")
        self.assertLess(blocks_after / blocks_before, 0.9,
                        "the blocks' old area was left drawn after zooming out")
        self.keys("ctrl+plus")
        self.wait_width(mark, lambda w: abs(w - normal) <= 2, "the page back at its size")

    # Editing keys.

    def test_edit_keys_reach_a_text_field_of_the_page(self):
        page = self.fresh_page()
        self.driver.click(page, "field-a")
        self.keys("k", "e", "s", "t", "r", "e", "l")
        self.keys("ctrl+a", "ctrl+c")
        self.driver.click(page, "field-b")
        self.keys("ctrl+v")
        state = self.driver.state(page)
        self.assertEqual((state["a"], state["b"]), ("kestrel", "kestrel"))

        self.driver.click(page, "field-a")
        self.keys("ctrl+a", "ctrl+x")
        self.driver.click(page, "field-b")
        self.keys("ctrl+v", "ctrl+v")
        state = self.driver.state(page)
        # The field still holds the first paste: both new ones follow it.
        self.assertEqual((state["a"], state["b"]), ("", "kestrel" * 3))

    def paste_into_field_b(self, page):
        self.driver.click(page, "field-a")
        self.keys("k", "e", "s", "t", "r", "e", "l")
        self.keys("ctrl+a", "ctrl+c")
        self.driver.click(page, "field-b")
        self.keys("ctrl+v")
        self.wait_fields(page, "the paste", a="kestrel", b="kestrel")

    def test_ctrl_z_undoes_a_paste_in_a_text_field_and_ctrl_shift_z_redoes_it(self):
        # The engine binds neither key itself: the window does, once the page has declined them.
        page = self.fresh_page()
        self.paste_into_field_b(page)
        self.keys("ctrl+z")
        self.wait_fields(page, "Ctrl+Z did not undo the paste", a="kestrel", b="")
        self.keys("ctrl+shift+z")
        self.wait_fields(page, "Ctrl+Shift+Z did not redo the paste", a="kestrel", b="kestrel")
        self.keys("ctrl+z")
        self.wait_fields(page, "Ctrl+Z after a redo", a="kestrel", b="")

    def test_a_page_that_handles_ctrl_z_itself_keeps_it(self):
        page = self.fresh_page()
        self.paste_into_field_b(page)
        self.driver.command(page, do="own-undo")
        self.driver.state(page)  # the listener is in place once the page answers
        mark = self.driver.mark()
        self.keys("ctrl+z", "ctrl+shift+z")
        sandbox.wait_until(lambda: len(self.driver.since(mark, "own-undo")) >= 2, 15,
                           "the page's own undo and redo")
        self.assertEqual([r["detail"]["shift"] for r in self.driver.since(mark, "own-undo")],
                         [False, True])
        time.sleep(1)  # what the engine would do comes after the page's keydown
        self.assertEqual(self.driver.state(page)["b"], "kestrel",
                         "the engine undid what the page kept")

    def test_typing_reaches_a_field_the_page_focused_before_any_click(self):
        self.app.stop()
        type(self).launch()
        page = self.driver.current_page()
        self.driver.command(page, do="focus", id="field-a")
        self.assertEqual(self.driver.state(page)["focused"], "field-a")
        self.keys("o", "k")
        self.assertEqual(self.driver.state(page)["a"], "ok")

    # The primary menu.

    def fresh_page_for_the_menu(self, path=None):
        """A new page, in an app that the next case does not share. Once the menu has shown a
        submenu, the accessibility bus goes on giving that submenu's items their last extents
        (GTK gives bounds to hidden widgets), so shown_items would list them too; an open menu
        left by a failure would also take the next case's keys."""
        page = self.fresh_page(path) if path else self.fresh_page()
        self.addCleanup(self.app.stop)
        return page

    def test_primary_menu_lists_the_menus_and_help_opens_the_privacy_page(self):
        page = self.fresh_page_for_the_menu()
        popover, menu = self.open_primary_menu()
        self.capture(popover, "primary-menu")
        self.assertEqual([label for label, _ in self.shown_items(menu)], MENU_TITLES)

        opened, mark = len(self.box.opened()), self.driver.mark()
        self.click_item(popover, menu, "ヘルプ")
        sandbox.wait_until(lambda: "プライバシー" in dict(self.shown_items(menu)), 10,
                           "the help menu")
        time.sleep(0.5)  # the slide to the submenu
        self.capture(popover, "help-menu")
        self.click_item(popover, menu, "プライバシー")
        self.assertEqual(self.driver.wait_opened(opened), [f"{WORKSPACE_ORIGIN}/privacy"])
        sandbox.wait_until(lambda: popover not in self.driver.visible_windows(), 10,
                           "the menu to close")
        self.assert_page_stays(page, mark, "after ヘルプ > プライバシー")

    def choose(self, submenu, item, pointer=False):
        """Chooses item in the submenu of the primary menu, with the pointer, the menu opened
        with F10 (with pointer, by a click on its button); returns once the menu has closed."""
        popover, menu = self.open_primary_menu(pointer=pointer)
        self.click_item(popover, menu, submenu)
        sandbox.wait_until(lambda: item in dict(self.shown_items(menu)), 10,
                           f"the menu {submenu}")
        time.sleep(0.5)  # the slide to the submenu
        self.click_item(popover, menu, item)
        sandbox.wait_until(lambda: popover not in self.driver.visible_windows(), 10,
                           "the menu to close")

    def test_open_in_browser_hands_the_shown_workspace_address_over_and_the_window_stays(self):
        # For what the engine lacks (calls, screen sharing, PDF text): the same page in the
        # browser, once, while the window keeps its own.
        page = self.fresh_page_for_the_menu("/app/kestrino/e2e/window?board=7#card-3")
        opened, mark = len(self.box.opened()), self.driver.mark()
        self.choose("表示", "ブラウザで開く")
        self.assertEqual(self.driver.wait_opened(opened), [page.href])
        self.assert_page_stays(page, mark, "after 表示 > ブラウザで開く")
        self.assertIn(str(self.window), self.driver.visible_windows())

    def test_keys_reach_the_page_and_the_window_once_the_menu_has_closed(self):
        # GTK leaves the focus in the closed menu once a submenu was shown, with or without a
        # window manager; the window gives it back to the page.
        page = self.fresh_page_for_the_menu()
        self.driver.click(page, "field-a")
        opened = len(self.box.opened())
        self.choose("ヘルプ", "プライバシー")
        self.driver.wait_opened(opened)
        self.keys("o", "k")
        self.wait_fields(page, "typing did not reach the field focused before the menu",
                         focused="field-a", a="ok")
        mark = self.driver.mark()
        self.keys("ctrl+r")
        load = self.driver.wait_load(mark, page.href, timeout=15)
        self.assertNotEqual(load["detail"]["instance"], page.instance)

    def test_edit_menu_paste_goes_to_the_field_focused_before_the_menu(self):
        # The menu's editing commands go to the window's focus, which must be the page again by
        # the time the chosen item runs.
        page = self.fresh_page_for_the_menu()
        self.driver.click(page, "field-a")
        self.keys("k", "e", "s", "t", "r", "e", "l", "ctrl+a", "ctrl+c")
        self.driver.click(page, "field-b")
        self.choose("編集", "ペースト")
        self.wait_fields(page, "編集 > ペースト did not paste into the focused field",
                         focused="field-b", a="kestrel", b="kestrel")
        # GTK 4.18 moved the focus to the menu's button once the menu had closed: the paste
        # went nowhere and later typing pressed the button.
        self.keys("s")
        self.wait_fields(page, "typing after 編集 > ペースト did not reach the field",
                         focused="field-b", a="kestrel", b="kestrels")

    def test_typing_and_edit_menu_commands_reach_a_composer_after_the_menu_opened_by_a_click(self):
        # A click on the menu's button gives the button the focus before the menu opens; closed
        # with Escape or by an item, the menu must still give the focus back to the page, not to
        # the button. Keys go as a person sends them, to whatever X window has the focus.
        page = self.fresh_page_for_the_menu()
        self.driver.click(page, "notes")
        self.keys("k", "e", "s", "t", "r", "e", "l")
        self.wait_fields(page, "typing did not reach the composer", focused="notes",
                         notes="kestrel")

        popover, _menu = self.open_primary_menu(pointer=True)
        self.close_menu(popover)
        self.box.xdotool("key", "--clearmodifiers", "--delay", "60", "a", "b")
        self.wait_fields(page, "typing after the menu closed with Escape did not reach the "
                         "composer", focused="notes", notes="kestrelab")

        self.box.xdotool("key", "--clearmodifiers", "--delay", "60", "ctrl+a")
        self.choose("編集", "切り取る", pointer=True)
        self.wait_fields(page, "編集 > 切り取る did not cut the composer's text",
                         focused="notes", notes="")
        self.choose("編集", "ペースト", pointer=True)
        self.wait_fields(page, "編集 > ペースト did not paste into the composer",
                         focused="notes", notes="kestrelab")
        self.box.xdotool("key", "--clearmodifiers", "--delay", "60", "s")
        self.wait_fields(page, "typing after 編集 > ペースト did not reach the composer",
                         focused="notes", notes="kestrelabs")

if __name__ == "__main__":
    driver.main()
