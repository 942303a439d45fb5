#!/usr/bin/env python3
"""The desktop around the workspace: notifications, find in page, full screen, the reconnect
view's focus, calls, spelling and the window's keys and names.

    test_desktop.py --binary path/to/kestrino [--artifacts DIR] [unittest options] [Class]

The page (service/pages/desktop.html) runs what the test sends it and reports the outcome; a
frame of another origin (service/pages/desktop_frame.html) asks for permissions from inside it.
Desktop notifications go to a recording notification service on the sandbox's session bus
(notification_service.py), which also clicks them as the desktop would. The microphone the
media question asks about is the silent source of a sound server of the sandbox's own.
"""

import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import driver  # noqa: E402
import sandbox  # noqa: E402
from service import OUTSIDE_HOST, WORKSPACE_HOST  # noqa: E402

START = "/app/kestrino/e2e/desktop"
APP_ID = "org.kestrino.Kestrino"


def setUpModule():
    driver.enter()


class DesktopCase(driver.WindowCase):
    routes = (HERE / "service" / "desktop_pages.py", driver.NAVIGATION_ROUTES)
    start_path = START
    extra_hosts = (OUTSIDE_HOST,)

    def evaluate(self, page, code):
        """Runs code (an async function's body) in the page; returns what it returned."""
        return self.driver.send(page, f"the page's answer to {code!r}", do="eval",
                                code=code)["value"]

    def page_event(self, event, mark, match=lambda detail: True, timeout=20):
        return self.driver.wait_report(
            f"the page's {event!r}",
            lambda r: r.get("event") == event and match(r["detail"]), mark, timeout)["detail"]


class NotificationTest(DesktopCase):
    @classmethod
    def prepare(cls):
        cls.box.start_notification_service()

    def sent(self, since, call="Notify"):
        return [n for n in self.box.notifications()[since:] if n["call"] == call]

    def wait_sent(self, since, count=1, call="Notify"):
        return sandbox.wait_until(lambda: (self.sent(since, call)
                                           if len(self.sent(since, call)) >= count else None),
                                  20, f"{count} {call} call(s) on the notification service")

    def test_workspace_may_notify_and_a_frame_of_another_site_may_not(self):
        # Granted before the page runs: it never has to ask.
        page = self.fresh_page()
        self.assertEqual(self.evaluate(page, "return Notification.permission;"), "granted")

        framed = self.fresh_page(START + "?frame=autoplay")
        self.assertEqual(self.evaluate(framed, "return await askFrame('notification');"),
                         "denied/default")
        mark = self.driver.mark()
        self.driver.click(framed, "frame")
        self.assertEqual(self.page_event("frame-asked", mark)["answer"], "denied/default")
        self.assertEqual(self.dialogs.shown(), {}, "a question was shown for the frame")
        since = len(self.box.notifications())
        self.assertEqual(self.evaluate(framed, "return await askFrame('notify');"), "error")
        time.sleep(1)
        self.assertEqual(self.box.notifications()[since:], [])

    def test_each_page_notification_is_one_desktop_notification_replaced_and_withdrawn(self):
        page = self.fresh_page()
        since = len(self.box.notifications())
        mark = self.driver.mark()
        self.evaluate(page, "notify('田中さん', {body: '資料を共有しました', tag: 'share'});")
        first = self.wait_sent(since)[0]
        self.assertEqual((first["summary"], first["body"]), ("田中さん", "資料を共有しました"))
        # GLib names the icon in the image-path hint; the desktop file gives the name.
        self.assertEqual(first["hints"].get("image-path"), APP_ID)
        self.assertEqual(first["hints"].get("desktop-entry"), APP_ID)
        self.assertIn("default", first["actions"])
        self.page_event("notification-show", mark)

        # The same tag replaces it; closing withdraws it.
        self.evaluate(page, "notify('田中さん', {body: '資料を更新しました', tag: 'share'});")
        self.evaluate(page, "notify('会議', {body: '10時から', tag: 'meeting'});")
        shown = self.wait_sent(since, 3)
        closed_before = len(self.sent(since, "CloseNotification"))
        self.evaluate(page, "notifications['meeting'].close();")
        closed = self.wait_sent(since, closed_before + 1, "CloseNotification")
        self.assertEqual(closed[-1]["id"], shown[2]["id"], "the meeting was not withdrawn")
        live = {n["id"] for n in shown} - {c["id"] for c in closed}
        summaries = [n["body"] for n in shown if n["id"] in live]
        self.assertEqual(summaries[-1:], ["資料を更新しました"], f"calls: {self.box.notifications()}")

    def test_click_on_a_notification_of_a_closed_window_brings_it_back_and_tells_the_page(self):
        page = self.fresh_page()
        self.keys("ctrl+w")
        sandbox.wait_until(lambda: not self.main_window_visible(), 10, "the window to close")
        since = len(self.box.notifications())
        mark = self.driver.mark()
        self.evaluate(page, "notify('佐藤さん', {body: 'メッセージがあります', tag: 'dm'});")
        sent = self.wait_sent(since)[0]
        self.assertEqual(sent["summary"], "佐藤さん")
        self.box.click_notification(sent["id"])
        clicked = self.page_event("notification-click", mark)
        # The handler runs with the page shown and focused, as when the window was only covered.
        self.assertEqual((clicked["tag"], clicked["visibility"], clicked["hasFocus"]),
                         ("dm", "visible", True))
        window = self.main_window_back()
        self.assertTrue(self.main_window_visible())
        self.box.screenshot(window, name="notification-clicked")


class NotificationLookTest(DesktopCase):
    @classmethod
    def prepare(cls):
        cls.daemon = cls.box.start_notification_daemon()

    def bubbles(self):
        return self.box.xdotool("search", "--onlyvisible", "--pid", str(self.daemon.pid),
                                check=False).stdout.split()

    def test_a_page_notification_is_drawn_by_the_desktop(self):
        page = self.fresh_page()
        self.assertEqual(self.bubbles(), [])
        self.evaluate(page, "notify('田中さん', {body: '資料を共有しました', tag: 'look'});")
        bubble = sandbox.wait_until(self.bubbles, 15, "the notification's bubble")[0]
        time.sleep(0.5)
        self.box.screenshot(bubble, name="notification-bubble")
        self.box.screenshot(name="notification-on-screen")


class FindTest(DesktopCase):
    def type(self, text):
        # xdotool reads the text in the locale's encoding.
        sandbox.run(["xdotool", "type", "--delay", "40", text],
                    env=dict(self.box.x_env(), LC_ALL="C.UTF-8"))

    def find_bar_texts(self):
        return self.main_window_node().texts()

    def selection(self, page):
        return self.evaluate(page, "const s = getSelection(); return s.rangeCount ? "
                                   "[s.toString(), s.anchorOffset] : null;")

    def count_reads(self, expected, what):
        """The bar's count reads expected, and keeps reading it (a count that follows a move
        reads "1件" a moment after)."""
        sandbox.wait_until(lambda: expected in self.find_bar_texts(), 10, f"{expected} {what}")
        time.sleep(0.5)
        texts = self.find_bar_texts()
        self.assertIn(expected, texts, what)
        self.assertNotIn("1件", texts, what)

    def test_find_bar_counts_matches_steps_through_them_and_gives_the_page_back(self):
        page = self.fresh_page()
        # The user was writing in the page's field.
        self.driver.click(page, "field")
        self.type("abc")
        self.wait_fields(page, "the typed text in the field", field="abc", focused="field")
        self.keys("ctrl+f")
        sandbox.wait_until(lambda: self.main_window_node().find(
            lambda n: n.label == "ページ内を検索"), 10, "the find field")
        close = self.main_window_node().find(lambda n: n.role == "button" and n.label == "閉じる")
        self.assertIsNotNone(close, "no button named 閉じる in the find bar")
        self.type("議事録")
        self.count_reads("2件", "after typing")
        self.box.screenshot(self.window, name="find-bar")
        first = self.selection(page)
        self.assertEqual(first[0], "議事録")
        seen = [first[1]]
        for key in ("Return", "shift+Return", "ctrl+g", "ctrl+shift+g"):
            self.keys(key)
            self.count_reads("2件", f"after {key}")
            seen.append(self.selection(page)[1])
        self.assertEqual(len(set(seen)), 2, f"selection offsets {seen}")
        self.assertEqual(seen, [seen[0], seen[1], seen[0], seen[1], seen[0]])

        # The keys go back to the page, and typing to the field that had them.
        self.keys("Escape")
        sandbox.wait_until(lambda: "2件" not in self.find_bar_texts(), 10, "the bar to close")
        mark = self.driver.mark()
        self.type("x")
        self.assertEqual(self.page_event("key", mark)["key"], "x")
        self.wait_fields(page, "typing after the find bar closed", field="abcx")

        self.keys("ctrl+f")
        self.type("存在しない語")
        sandbox.wait_until(lambda: "一致なし" in self.find_bar_texts(), 10, "no match")
        self.keys("Escape")

    def test_a_frame_sees_no_typed_prefix(self):
        # The frame of another site holds the only matches: each search selects in it.
        self.fresh_page(START + "?frame=autoplay&site=outside")
        mark = self.driver.mark()
        self.keys("ctrl+f")
        sandbox.wait_until(lambda: self.main_window_node().find(
            lambda n: n.label == "ページ内を検索"), 10, "the find field")
        self.type("カワセミ")
        sandbox.wait_until(lambda: "1件" in self.find_bar_texts(), 10, "the match count")
        # Another word, then Return before the pause is over: searched at once, as it stands.
        self.keys("ctrl+a")
        self.type("合言葉")
        self.keys("Return")
        self.page_event("frame-selection", mark, lambda d: d["text"] == "合言葉", timeout=10)
        seen = [r["detail"]["text"] for r in self.box.reports()[mark:]
                if r.get("event") == "frame-selection" and r["detail"]["text"]]
        self.assertEqual(set(seen), {"カワセミ", "合言葉"}, f"the frame's selections: {seen}")
        self.keys("Escape")


class FullScreenTest(DesktopCase):
    @classmethod
    def prepare(cls):
        cls.box.start_window_manager()

    def screen_size(self):
        """The screen less the thin frame GTK keeps round its windows when the window manager
        draws no shadows (openbox without a compositor: GTK's solid-csd style, 5 px a side)."""
        geometry = self.box.xdotool("getdisplaygeometry").stdout.split()
        return int(geometry[0]) - 10, int(geometry[1]) - 10

    def test_f11_and_the_page_give_the_page_the_whole_screen(self):
        page = self.fresh_page()
        width, height = self.screen_size()
        before = self.driver.state(page)
        self.assertLess(before["height"], height - 100)

        mark = self.driver.mark()
        self.keys("F11")
        resized = self.page_event("resize", mark, lambda d: d["height"] == height)
        self.assertEqual((resized["width"], resized["height"]), (width, height))
        self.box.screenshot(name="full-screen-f11")
        mark = self.driver.mark()
        self.keys("F11")
        self.page_event("resize", mark, lambda d: d["height"] == before["height"])

        # The page's own request, from a click as the engine requires.
        self.evaluate(page, "document.getElementById('field').onclick = () => "
                            "document.documentElement.requestFullscreen();")
        mark = self.driver.mark()
        self.driver.click(page, "field")
        self.page_event("fullscreen", mark, lambda d: d["fullscreen"])
        sandbox.wait_until(lambda: self.driver.state(page)["height"] == height, 10,
                           "the page to fill the screen")
        self.assertEqual(self.driver.state(page)["width"], width)
        self.assert_notice(WORKSPACE_HOST, "full-screen-page")
        # The page cannot keep Escape from leaving.
        self.evaluate(page, "addEventListener('keydown', (e) => { if (e.key === 'Escape') {"
                            " e.preventDefault(); e.stopImmediatePropagation(); } }, true);")
        mark = self.driver.mark()
        self.keys("Escape")
        self.page_event("fullscreen", mark, lambda d: not d["fullscreen"])
        sandbox.wait_until(lambda: self.driver.state(page)["height"] == before["height"], 10,
                           "the window back from full screen")
        self.assertNotIn(self.notice(WORKSPACE_HOST), self.main_window_node().texts())

    def notice(self, host):
        return f"{host} が全画面表示になりました。終了するには Esc キーを押してください。"

    def assert_notice(self, host, name):
        """The notice names host over the full-screen page, and goes a few seconds later."""
        shown = sandbox.wait_until(lambda: self.notice(host) in self.main_window_node().texts(),
                                   5, f"the notice naming {host}")
        del shown
        self.box.screenshot(name=name)
        texts = self.main_window_node().texts()
        self.assertEqual([t for t in texts if "全画面表示" in t], [self.notice(host)])
        sandbox.wait_until(lambda: self.notice(host) not in self.main_window_node().texts(),
                           10, "the notice to go")

    def test_a_frame_given_full_screen_is_named_and_escape_leaves(self):
        page = self.fresh_page(START + "?frame=fullscreen&site=outside")
        self.assertEqual(self.evaluate(page, "return await askFrame('arm-fullscreen');"), "armed")
        mark = self.driver.mark()
        self.driver.click(page, "frame")
        self.page_event("frame-fullscreen", mark, lambda d: d["fullscreen"])
        self.assert_notice(OUTSIDE_HOST, "full-screen-frame")
        mark = self.driver.mark()
        self.keys("Escape")
        self.page_event("frame-fullscreen", mark, lambda d: not d["fullscreen"])
        self.page_event("fullscreen", mark, lambda d: not d["fullscreen"])


class DetailsTest(DesktopCase):
    def wm_class(self, window):
        result = sandbox.run(["xprop", "-id", str(window), "WM_CLASS"], env=self.box.x_env())
        return result.stdout.split("=", 1)[1].strip()

    def test_windows_carry_the_application_id_and_the_menu_button_its_name(self):
        self.fresh_page()
        expected = f'"{APP_ID}", "{APP_ID}"'
        self.assertEqual(self.wm_class(self.window), expected)
        menu = self.main_window_node().find(lambda n: n.role in ("toggle button", "button")
                                            and n.label == "メニュー")
        self.assertIsNotNone(menu, "no button named メニュー on the bus")

        self.keys("ctrl+comma")
        settings = self.dialogs.wait("設定")
        self.assertEqual(self.wm_class(settings.xid), expected)
        settings.keys("Escape")
        self.dialogs.wait_gone(settings)

    def test_f5_reloads_and_alt_arrows_go_back_and_forward(self):
        first = self.fresh_page()
        second = self.fresh_page(START + "?second=1")
        mark = self.driver.mark()
        self.keys("alt+Left")
        self.assertEqual(self.driver.wait_load(mark)["href"], first.href)
        mark = self.driver.mark()
        self.keys("alt+Right")
        self.assertEqual(self.driver.wait_load(mark)["href"], second.href)
        mark = self.driver.mark()
        self.keys("F5")
        self.assertEqual(self.driver.wait_load(mark)["href"], second.href)


class SpellingTest(DesktopCase):
    # A Japanese desktop that also reads English: only English has a dictionary here
    # (hunspell-en-us), so only English is checked.
    launch_env = {"LANGUAGE": "ja_JP:en_US"}

    def test_a_misspelt_word_is_offered_suggestions_in_the_context_menu(self):
        page = self.fresh_page()
        self.driver.click(page, "spelling")
        # Spaces round the word keep it in the middle of the centred field, where the right
        # click lands; the one after it ends the word, which is when the engine checks it.
        sandbox.run(["xdotool", "type", "--delay", "60", " tomorow "],
                    env=dict(self.box.x_env(), LC_ALL="C.UTF-8"))
        sandbox.wait_until(lambda: self.evaluate(
            page, "return document.getElementById('spelling').value;") == " tomorow ", 10,
            "the word in the field")
        # The engine underlines a word it checked a moment after the word ends; looked at here.
        time.sleep(2)
        self.box.screenshot(self.window, name="spelling-underline")
        self.addCleanup(self.app.stop)  # the bus keeps stale extents of a menu once shown
        popover, menu = self.open_context_menu(page, "spelling")
        self.assertIsNotNone(menu, "no context menu on the misspelt word")
        self.capture(popover, "spelling-menu")
        labels = [label for label, _ in self.shown_items(menu)]
        self.assertIn("tomorrow", labels, f"menu items: {labels}")
        # The engine's own spelling items are kept, in Japanese.
        self.assertIn("スペルを無視", labels)
        self.close_menu(popover)


class MediaQuestionTest(DesktopCase):
    """The question for the one capture device the sandbox can give: a microphone, the silent
    source of its own sound server. There is no camera or screen source to ask for."""

    # Each way the workspace page can give a frame the microphone (service/desktop_pages.py).
    DELEGATED = (
        ("an outside frame given allow=microphone after the page loaded",
         "?frame=microphone&site=outside"),
        ("an outside frame inserted by script with allow=microphone",
         "?frame=microphone%20*&site=outside&insert=script"),
        ("an outside frame with allow=microphone in the served markup",
         "?frame=fullscreen;%20microphone%20*;%20camera&site=outside&markup=1"),
        ("a frame of the workspace's own origin, inserted by script",
         "?frame=microphone&site=workspace&insert=script"),
        # Its origin's own: the default allowlist ('self') would let it ask.
        ("a frame of the workspace's own origin not given the microphone",
         "?frame=autoplay&site=workspace"),
    )

    @classmethod
    def prepare(cls):
        cls.box.start_sound_server()

    def start_capture(self, page):
        """Asks for the microphone without waiting: the answer comes as a 'capture' report."""
        self.evaluate(page, "navigator.mediaDevices.getUserMedia({audio: true}).then((s) => {"
                            " s.getTracks().forEach((t) => t.stop());"
                            " report('capture', {answer: 'granted'}); },"
                            " (e) => report('capture', {answer: e.name}));")

    def settings_text(self):
        path = self.box.config_home / "kestrino" / "settings.ini"
        return path.read_text(encoding="utf-8") if path.exists() else ""

    def without_kept_answers(self):
        """A new app over settings that hold no answer yet."""
        if self.app is not None and self.app.running():
            self.app.stop()
        path = self.box.config_home / "kestrino" / "settings.ini"
        path.unlink(missing_ok=True)
        type(self).launch()
        return self.fresh_page()

    def test_escape_refuses_and_the_refusal_is_kept(self):
        page = self.without_kept_answers()
        mark = self.driver.mark()
        self.start_capture(page)
        question = self.dialogs.wait()
        self.assertIn("ワークスペースにマイクの使用を許可しますか？", question.texts())
        question.keys("Escape")
        self.dialogs.wait_gone(question)
        self.assertEqual(self.page_event("capture", mark)["answer"], "NotAllowedError")
        self.assertRegex(self.settings_text(), r"(?m)^microphone=deny$")

        page = self.fresh_page()
        mark = self.driver.mark()
        self.start_capture(page)
        self.assertEqual(self.page_event("capture", mark)["answer"], "NotAllowedError")
        self.dialogs.assert_none_for(1, "a second request for the microphone")

    def test_the_microphone_is_asked_about_once_and_the_answer_kept(self):
        page = self.without_kept_answers()
        mark = self.driver.mark()
        self.start_capture(page)
        question = self.dialogs.wait()
        self.assertIn("ワークスペースにマイクの使用を許可しますか？", question.texts())
        self.assertEqual(question.buttons(), ["許可しない", "許可"])
        question.screenshot("microphone-question")
        question.press("許可")
        self.dialogs.wait_gone(question)
        self.assertEqual(self.page_event("capture", mark)["answer"], "granted")
        self.assertRegex(self.settings_text(), r"(?m)^microphone=allow$")

        # The same kind again, in a new document: answered from what was kept, no question.
        page = self.fresh_page()
        mark = self.driver.mark()
        self.start_capture(page)
        self.assertEqual(self.page_event("capture", mark)["answer"], "granted")
        self.dialogs.assert_none_for(1, "a second request for the microphone")

    def test_a_frame_given_the_microphone_is_refused_without_a_question_whatever_was_answered(self):
        self.without_kept_answers()
        for answered in ("nothing", "許可"):
            if answered == "許可":
                # The page's own request still asks, and its answer is the workspace's.
                page = self.fresh_page()
                mark = self.driver.mark()
                self.start_capture(page)
                question = self.dialogs.wait()
                self.assertIn("ワークスペースにマイクの使用を許可しますか？", question.texts())
                question.press("許可")
                self.dialogs.wait_gone(question)
                self.assertEqual(self.page_event("capture", mark)["answer"], "granted")
            for what, query in self.DELEGATED:
                with self.subTest(what, answered=answered):
                    framed = self.fresh_page(START + query)
                    self.assertEqual(
                        self.evaluate(framed, "return await askFrame('microphone');"),
                        "NotAllowedError", f"{what}, after {answered}")
                    self.assertEqual(self.dialogs.shown(), {}, f"{what}: a question was shown")
        # The frames' refusals were not kept as the workspace's.
        self.assertRegex(self.settings_text(), r"(?m)^microphone=allow$")


class ClipboardTest(DesktopCase):
    """A paste button that reads what another program copied (clipboard_owner.py owns the X
    clipboard): the workspace's own document asks once and keeps the answer; another site's frame
    is refused without a question, on its own click or on the workspace's handed on."""

    COPIED = "議事録のリンク https://example.org/minutes"
    QUESTION = "ワークスペースにクリップボードの読み取りを許可しますか？"

    @classmethod
    def prepare(cls):
        owner = cls.box.children.spawn(
            "clipboard-owner", ["/usr/bin/python3", str(HERE / "clipboard_owner.py"), cls.COPIED],
            env=cls.box.env, stdout=subprocess.PIPE)
        if owner.stdout.readline().strip() != b"ready":
            raise RuntimeError("the clipboard's owner did not start")

    def settings_text(self):
        path = self.box.config_home / "kestrino" / "settings.ini"
        return path.read_text(encoding="utf-8") if path.exists() else ""

    def without_kept_answers(self, path=None):
        if self.app is not None and self.app.running():
            self.app.stop()
        (self.box.config_home / "kestrino" / "settings.ini").unlink(missing_ok=True)
        type(self).launch()
        return self.fresh_page(path)

    def paste(self, page):
        mark = self.driver.mark()
        self.driver.click(page, "paste")
        return mark

    def test_escape_refuses_and_the_refusal_is_kept(self):
        page = self.without_kept_answers()
        mark = self.paste(page)
        question = self.dialogs.wait()
        self.assertIn(self.QUESTION, question.texts())
        question.keys("Escape")
        self.dialogs.wait_gone(question)
        self.assertEqual(self.page_event("pasted", mark), {"instance": page.instance,
                                                           "error": "NotAllowedError"})
        self.assertRegex(self.settings_text(), r"(?m)^read=deny$")
        mark = self.paste(self.fresh_page())
        self.assertEqual(self.page_event("pasted", mark).get("error"), "NotAllowedError")
        self.dialogs.assert_none_for(1, "a second question for the clipboard")

    def test_the_workspace_is_asked_once_and_reads_what_another_program_copied(self):
        page = self.without_kept_answers()
        mark = self.paste(page)
        question = self.dialogs.wait()
        self.assertIn(self.QUESTION, question.texts())
        self.assertEqual(question.buttons(), ["許可しない", "許可"])
        question.screenshot("clipboard-question")
        question.press("許可")
        self.dialogs.wait_gone(question)
        self.assertEqual(self.page_event("pasted", mark).get("text"), self.COPIED)
        self.assertRegex(self.settings_text(), r"(?m)^read=allow$")

        mark = self.paste(self.fresh_page())
        self.assertEqual(self.page_event("pasted", mark).get("text"), self.COPIED)
        self.dialogs.assert_none_for(1, "a second question for the clipboard")

    def test_a_frame_of_another_site_is_refused_without_a_question_even_once_allowed(self):
        for allowed in (False, True):
            page = self.without_kept_answers(START + "?frame=clipboard-read&framepaste=1")
            if allowed:
                mark = self.paste(page)
                self.dialogs.wait().press("許可")
                self.assertEqual(self.page_event("pasted", mark).get("text"), self.COPIED)
            # The workspace's click, handed on to the frame in a message (the frame was never
            # pressed in: only the frame's own request can tell it from the top's).
            mark = self.driver.mark()
            self.driver.click(page, "paste-in-frame")
            self.assertEqual(self.page_event("frame-pasted", mark)["answer"], "NotAllowedError")
            # The frame's own click.
            mark = self.driver.mark()
            self.driver.click(page, "frame")
            self.assertEqual(self.page_event("frame-asked", mark)["answer"], "NotAllowedError")
            self.dialogs.assert_none_for(1, "a question for the frame")


LOOPBACK_CALL = """
const a = new RTCPeerConnection(), b = new RTCPeerConnection();
a.onicecandidate = (e) => e.candidate && b.addIceCandidate(e.candidate);
b.onicecandidate = (e) => e.candidate && a.addIceCandidate(e.candidate);
const channel = a.createDataChannel("chat");
const received = new Promise((resolve) => {
  b.ondatachannel = (e) => { e.channel.onmessage = (m) => resolve(m.data); };
});
const opened = new Promise((resolve) => { channel.onopen = resolve; });
await a.setLocalDescription(await a.createOffer());
await b.setRemoteDescription(a.localDescription);
await b.setLocalDescription(await b.createAnswer());
await a.setRemoteDescription(b.localDescription);
const started = performance.now();
await opened;
channel.send("こんにちは");
const text = await received;
const result = {text, ms: Math.round(performance.now() - started), state: a.connectionState};
a.close(); b.close();
return result;
"""


class CallsTest(DesktopCase):
    def capture(self, page, constraints):
        return self.evaluate(page, "try { const s = await navigator.mediaDevices.getUserMedia("
                                   f"{constraints}); s.getTracks().forEach((t) => t.stop());"
                                   " return 'granted'; } catch (e) { return e.name; }")

    def test_a_loopback_call_connects_where_the_engine_has_webrtc(self):
        page = self.fresh_page()
        # Switched on by the app; an engine built without WebRTC has no peer connection at all.
        if self.evaluate(page, "return typeof RTCPeerConnection;") == "undefined":
            self.skipTest("this WebKitGTK build has no WebRTC (RTCPeerConnection undefined)")
        call = self.evaluate(page, LOOPBACK_CALL)
        self.assertEqual(call["text"], "こんにちは")
        print(f"loopback data channel: {call}", file=sys.stderr)

    def test_capture_without_devices_and_from_other_sites_is_refused_without_a_question(self):
        page = self.fresh_page()
        # No camera or microphone on these machines: the engine refuses before anything asks.
        self.assertEqual(self.capture(page, "{audio: true}"), "OverconstrainedError")
        self.assertEqual(self.capture(page, "{video: true}"), "OverconstrainedError")
        # Screen sharing, from a click as the engine requires.
        self.evaluate(page, "document.getElementById('field').onclick = async () => {"
                            " try { await navigator.mediaDevices.getDisplayMedia({video: true});"
                            " report('display', {answer: 'granted'}); } catch (e) {"
                            " report('display', {answer: e.name}); } };")
        mark = self.driver.mark()
        self.driver.click(page, "field")
        # The sandbox has no screen source the engine can capture (no PipeWire): refused too.
        self.assertEqual(self.page_event("display", mark)["answer"], "OverconstrainedError")
        self.assertEqual(self.dialogs.shown(), {})

        # A frame of another site, not given capture by the page: refused by the engine.
        framed = self.fresh_page(START + "?frame=autoplay")
        self.assertEqual(self.evaluate(framed, "return await askFrame('camera');"),
                         "NotAllowedError")
        self.assertEqual(self.dialogs.shown(), {})


if __name__ == "__main__":
    driver.main()
