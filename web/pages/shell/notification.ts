// The notification plug-in: notifications through the desktop's notification service.
import { invoke } from "./invoke";

export interface NotificationOptions {
  title: string;
  body?: string;
}

export async function isPermissionGranted(): Promise<boolean> {
  return invoke<boolean>("shell:notification.is_permission_granted");
}

export async function requestPermission(): Promise<NotificationPermission> {
  return invoke<NotificationPermission>("shell:notification.request_permission");
}

// Shows a notification; gives the desktop's id for it.
export async function sendNotification(options: NotificationOptions | string): Promise<number> {
  const { title, body } = typeof options === "string" ? { title: options, body: undefined } : options;
  return invoke<number>("shell:notification.notify", { title, body: body ?? "" });
}
