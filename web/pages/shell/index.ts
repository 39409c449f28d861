// The window shell's JavaScript side: every native call and window event of the pages.
export { invoke, type InvokeArgs, type InvokeOptions } from "./invoke";
export { listen, emit, emitTo, type ShellEvent, type UnlistenFn } from "./events";
export { knownMediaBase, mediaAddressOf, mediaBase } from "./media";
export { assetUrl, hasNativeClipboard, isDesktopShell, requireDesktopShell, shellPlatform, windowLabel } from "./platform";
export { setShellTransport, shellTransport, type ShellTransport } from "./transport";
export { fetch } from "./http";
export { openPath, openUrl, revealItemInDir } from "./opener";
export { isPermissionGranted, requestPermission, sendNotification, type NotificationOptions } from "./notification";
export { relaunch } from "./process";
