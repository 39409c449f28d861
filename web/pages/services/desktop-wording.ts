// Words and addresses that depend on the desktop the page runs on.
import { shellPlatform } from "../shell";

// The browser's platform text, such as "Linux x86_64" or "MacIntel".
export function browserPlatformText(): string {
  return typeof navigator === "undefined" ? "" : (navigator.platform ?? "");
}

export function isMacPlatform(platformText: string = browserPlatformText()): boolean {
  return platformText.includes("Mac");
}

// The desktop's name for its file manager: "Files" on Linux (the shell's platform marker),
// "Finder" on a Mac, "File Explorer" elsewhere.
export function fileManagerName(platform: string | null = shellPlatform(), platformText: string = browserPlatformText()): string {
  if (platform === "linux") return "Files";
  return isMacPlatform(platformText) ? "Finder" : "File Explorer";
}

export function showInFileManagerLabel(platform?: string | null, platformText?: string): string {
  return `Show in ${fileManagerName(platform, platformText)}`;
}

// The browser extension's page in the Chrome Web Store; a build setting.
export const EXTENSION_STORE_URL: string =
  import.meta.env?.VITE_QUARN_EXTENSION_STORE_URL ?? "https://chromewebstore.google.com/search/Quarn";

// The product website, behind the fallback page's sign-in link; a build setting.
export const PRODUCT_WEBSITE_URL: string = import.meta.env?.VITE_QUARN_WEBSITE_URL ?? "https://quarn.app";
