// What the page knows about the window shell around it: the platform marker, the calling
// window's label and the asset-protocol address of a file.
import { shellTransport } from "./transport";

const outsideShellMessage = "Open the Quarn desktop app to use this feature.";

function rootDataset(): DOMStringMap | undefined {
  return typeof document === "undefined" ? undefined : document.documentElement?.dataset;
}

// The platform the shell marked the page with ("linux"), or null outside the desktop shell.
export function shellPlatform(): string | null {
  const transport = shellTransport();
  if (transport.kind === "test-host") return transport.platform === undefined ? "linux" : transport.platform;
  const marker = rootDataset()?.quarnShell;
  return marker ? marker : null;
}

// True when the shell answers the native clipboard commands, which can carry files and
// pictures; the web clipboard takes only a few types.
export function hasNativeClipboard(): boolean {
  const transport = shellTransport();
  if (transport.kind === "test-host") return transport.nativeClipboard === true;
  return rootDataset()?.quarnNativeClipboard === "true";
}

export function isDesktopShell(): boolean {
  return shellPlatform() !== null;
}

export function requireDesktopShell(): void {
  if (!isDesktopShell()) throw new Error(outsideShellMessage);
}

// The label of the window this page runs in ("main", "settings", ...); empty when unknown.
export function windowLabel(): string {
  const transport = shellTransport();
  if (transport.kind === "test-host") return transport.windowLabel ?? "main";
  return rootDataset()?.quarnWindow ?? "";
}

// The asset-protocol address through which the web view loads a file by its absolute path.
export function assetUrl(absolutePath: string): string {
  return `asset://localhost/${encodeURIComponent(absolutePath)}`;
}
