import { afterEach, describe, expect, test, vi } from "vitest";
import { setShellTransport } from "../shell";
import {
  askNotificationPermission,
  dueRemindersContent,
  notifyDueReminders,
  notifyNotificationsOn,
  setNotificationAccess,
  type NotificationAccess,
} from "./reminder-notifications";

function fakeAccess(page: NotificationPermission | undefined, pluginGranted = false) {
  const access = {
    pagePermission: vi.fn(() => page),
    isPermissionGranted: vi.fn(async () => pluginGranted),
    requestPermission: vi.fn(async () => "granted" as NotificationPermission),
    show: vi.fn(async () => 1),
  } satisfies NotificationAccess;
  setNotificationAccess(access);
  return access;
}

function inShell(inside: boolean) {
  setShellTransport({ kind: "test-host", url: "http://127.0.0.1:9", platform: inside ? "linux" : null });
}

afterEach(() => {
  setNotificationAccess(null);
  setShellTransport({ kind: "ipc" });
});

describe("notification content", () => {
  test.each([
    [[], null],
    [[{ title: "Call Ann" }], { title: "Call Ann", body: "Reminder from Quarn" }],
    [[{ title: "A" }, { title: "B" }, { title: "C" }], { title: "3 reminders from Quarn", body: "A, B, C" }],
  ])("%j", (reminders, content) => {
    expect(dueRemindersContent(reminders)).toEqual(content);
  });
});

describe("due reminders", () => {
  test("three due reminders show one notification", async () => {
    inShell(true);
    const access = fakeAccess("granted");
    await notifyDueReminders([{ title: "A" }, { title: "B" }, { title: "C" }]);
    expect(access.show).toHaveBeenCalledExactlyOnceWith({ title: "3 reminders from Quarn", body: "A, B, C" });
  });

  test("a denied permission shows nothing and asks for nothing", async () => {
    inShell(true);
    const access = fakeAccess("denied", true);
    await notifyDueReminders([{ title: "A" }]);
    expect(access.show).not.toHaveBeenCalled();
    expect(access.isPermissionGranted).not.toHaveBeenCalled();
    expect(access.requestPermission).not.toHaveBeenCalled();
  });

  test("an undecided page permission is settled by the plug-in", async () => {
    inShell(true);
    const access = fakeAccess("default", true);
    await notifyDueReminders([{ title: "A" }]);
    expect(access.show).toHaveBeenCalledOnce();
  });

  test("outside the desktop shell and for no reminders nothing shows", async () => {
    inShell(false);
    const access = fakeAccess("granted");
    await notifyDueReminders([{ title: "A" }]);
    await notifyNotificationsOn();
    inShell(true);
    await notifyDueReminders([]);
    expect(access.show).not.toHaveBeenCalled();
  });

  test("the test notification", async () => {
    inShell(true);
    const access = fakeAccess("denied");
    await notifyNotificationsOn();
    expect(access.show).toHaveBeenCalledWith({
      title: "Notifications are on",
      body: "Quarn will tell you here when a reminder comes due.",
    });
  });
});

describe("asking for permission", () => {
  test.each([
    ["granted", false, true, 0],
    ["default", true, true, 0],
    ["default", false, true, 1],
    ["denied", false, true, 1],
    ["default", false, false, 0],
  ] as const)("page %s, plug-in granted %s, in the shell %s: %i requests", async (page, plugin, inside, requests) => {
    inShell(inside);
    const access = fakeAccess(page, plugin);
    await askNotificationPermission();
    expect(access.requestPermission).toHaveBeenCalledTimes(requests);
  });
});
