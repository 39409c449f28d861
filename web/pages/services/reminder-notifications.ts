// System notifications of due reminders, the test notification and the permission flow.
import { isDesktopShell, isPermissionGranted, requestPermission, sendNotification } from "../shell";

export interface ReminderNotice {
  title: string;
}

export interface NotificationContent {
  title: string;
  body: string;
}

// What the notifications need of the page and the notification plug-in.
export interface NotificationAccess {
  // The page's own permission state, when the page has a notification interface.
  pagePermission(): NotificationPermission | undefined;
  isPermissionGranted(): Promise<boolean>;
  requestPermission(): Promise<NotificationPermission>;
  show(content: NotificationContent): Promise<unknown>;
}

export const notificationsOnContent: NotificationContent = {
  title: "Notifications are on",
  body: "Quarn will tell you here when a reminder comes due.",
};

export function dueRemindersContent(reminders: readonly ReminderNotice[]): NotificationContent | null {
  if (reminders.length === 0) return null;
  if (reminders.length === 1) return { title: reminders[0].title, body: "Reminder from Quarn" };
  return {
    title: `${reminders.length} reminders from Quarn`,
    body: reminders.map((reminder) => reminder.title).join(", "),
  };
}

const pluginNotifications: NotificationAccess = {
  pagePermission() {
    return typeof Notification === "undefined" ? undefined : Notification.permission;
  },
  async isPermissionGranted() {
    return (await isPermissionGranted()) === true;
  },
  // The plug-in stands in for the page's own request, which the window shell refuses.
  requestPermission,
  show(content) {
    return sendNotification({ title: content.title, body: content.body });
  },
};

let access: NotificationAccess = pluginNotifications;

// Tests put their own notification access in place; null restores the plug-in's.
export function setNotificationAccess(next: NotificationAccess | null): void {
  access = next ?? pluginNotifications;
}

// A decided page permission stands; while undecided, the plug-in is asked.
async function permissionGranted(): Promise<boolean> {
  const state = access.pagePermission();
  if (state === "granted" || state === "denied") return state === "granted";
  return access.isPermissionGranted();
}

export async function askNotificationPermission(): Promise<void> {
  if (!isDesktopShell()) return;
  if (await permissionGranted()) return;
  await access.requestPermission();
}

export async function notifyDueReminders(reminders: readonly ReminderNotice[]): Promise<void> {
  const content = dueRemindersContent(reminders);
  if (!content || !isDesktopShell()) return;
  if (!(await permissionGranted())) return;
  await access.show(content);
}

export async function notifyNotificationsOn(): Promise<void> {
  if (!isDesktopShell()) return;
  await access.show(notificationsOnContent);
}
