// Services that several pages share: connectivity, the extension's check-in, reminder
// notifications, the opener and the desktop's wording.
export * from "./connectivity-watcher";
export * from "./desktop-wording";
export * from "./extension-check-in";
export * from "./external-opener";
export * from "./reminder-notifications";
