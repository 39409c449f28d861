// The AI switch and the providers' API base addresses, as local settings of every window.
import { z } from "zod";
import { localSetting, type LocalSettingHost } from "../ui/appearance/local-setting";
import type { AiProvider } from "./ai-key";

export const LIBRARY_AI_ENABLED_KEY = "quarn.library-ai-enabled";

export const defaultAiBaseUrls: Record<AiProvider, string> = {
  openai: "https://api.openai.com/v1",
  openrouter: "https://openrouter.ai/api/v1",
};

export const aiBaseUrlKeys: Record<AiProvider, string> = {
  openai: "quarn.ai-base-url.openai",
  openrouter: "quarn.ai-base-url.openrouter",
};

// Any missing or unreadable value reads as off.
export function libraryAiEnabledSetting(host?: LocalSettingHost) {
  return localSetting(LIBRARY_AI_ENABLED_KEY, z.boolean(), false, host);
}

const baseUrlSchema = z.string().refine((text) => {
  try {
    const url = new URL(text);
    return url.protocol === "https:" || url.protocol === "http:";
  } catch {
    return false;
  }
});

export function aiBaseUrlSetting(provider: AiProvider, host?: LocalSettingHost) {
  return localSetting(aiBaseUrlKeys[provider], baseUrlSchema, defaultAiBaseUrls[provider], host);
}

export function readAiBaseUrls(host?: LocalSettingHost): Record<AiProvider, string> {
  return {
    openai: aiBaseUrlSetting("openai", host).read(),
    openrouter: aiBaseUrlSetting("openrouter", host).read(),
  };
}
