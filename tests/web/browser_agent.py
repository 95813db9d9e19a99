#!/usr/bin/env python3
"""Drives a headless Chromium for the browser tests, one command per line on stdin.

Each command is a JSON object; each answer one JSON line on stdout: {"ok": true, "value": ...}
or {"ok": false, "error": "..."}. Commands:
  {"cmd": "open", "url": U, "width": W, "height": H, "touch": bool}
  {"cmd": "eval", "js": "return ..."}                  the script's value
  {"cmd": "wait", "js": "return ...", "timeout": S}    waits until the script returns true
  {"cmd": "screenshot", "path": P}
  {"cmd": "log"}                                       the browser console's messages
  {"cmd": "quit"}
"""
import json
import os
import sys

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait


def chromium(width, height, touch):
    options = webdriver.ChromeOptions()
    options.binary_location = os.environ.get("KELPA_CHROMIUM", "/usr/bin/chromium")
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--no-first-run", "--disable-extensions", "--disable-background-networking",
                "--hide-scrollbars", "--window-size=%d,%d" % (width, height)):
        options.add_argument(arg)
    if touch:
        options.add_experimental_option("mobileEmulation", {
            "deviceMetrics": {"width": width, "height": height, "pixelRatio": 2.0, "touch": True},
            "userAgent": "Mozilla/5.0 (Linux; Android 14) Mobile"})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    service = Service(os.environ.get("KELPA_CHROMEDRIVER", "/usr/bin/chromedriver"))
    return webdriver.Chrome(service=service, options=options)


def main():
    driver = None
    try:
        for line in sys.stdin:
            command = json.loads(line)
            try:
                name = command["cmd"]
                value = None
                if name == "open":
                    if driver is None:
                        driver = chromium(command.get("width", 1280), command.get("height", 800),
                                          command.get("touch", False))
                    driver.get(command["url"])
                elif name == "eval":
                    value = driver.execute_script(command["js"])
                elif name == "wait":
                    WebDriverWait(driver, command.get("timeout", 5), poll_frequency=0.05).until(
                        lambda d: d.execute_script(command["js"]))
                elif name == "screenshot":
                    driver.save_screenshot(command["path"])
                elif name == "log":
                    value = [entry["message"] for entry in driver.get_log("browser")]
                elif name == "quit":
                    print(json.dumps({"ok": True}), flush=True)
                    break
                else:
                    raise ValueError("unknown command " + name)
                print(json.dumps({"ok": True, "value": value}), flush=True)
            except Exception as error:  # the test reads the message
                print(json.dumps({"ok": False, "error": "%s: %s" % (type(error).__name__, error)}), flush=True)
    finally:
        if driver is not None:
            driver.quit()


if __name__ == "__main__":
    main()
