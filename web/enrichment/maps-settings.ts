// The maps service's address and access token: configuration of the window, never a built-in
// value. Stored map picture addresses carry no token; it is added to the one request that
// fetches such a picture, and only on the configured maps host.
import { z } from "zod";
import { localSetting, type LocalSettingHost } from "../ui/appearance/local-setting";

export const MAPS_API_ORIGIN_KEY = "quarn.maps-api-origin";
export const MAPS_ACCESS_TOKEN_KEY = "quarn.maps-access-token";
export const DEFAULT_MAPS_API_ORIGIN = "https://api.mapbox.com";
const STATIC_MAP_PATH = /^\/styles\/v1\/[^/]+\/[^/]+\/static\//;

export interface MapsAccess {
  origin: string;
  // None when no token is configured.
  accessToken?: string;
}

const originSchema = z.string().refine((text) => {
  try {
    return ["https:", "http:"].includes(new URL(text).protocol);
  } catch {
    return false;
  }
});

export function mapsApiOriginSetting(host?: LocalSettingHost) {
  return localSetting(MAPS_API_ORIGIN_KEY, originSchema, DEFAULT_MAPS_API_ORIGIN, host);
}

export function mapsAccessTokenSetting(host?: LocalSettingHost) {
  return localSetting(MAPS_ACCESS_TOKEN_KEY, z.string(), "", host);
}

export function readMapsAccess(host?: LocalSettingHost): MapsAccess {
  const accessToken = mapsAccessTokenSetting(host).read().trim();
  return { origin: mapsApiOriginSetting(host).read(), ...(accessToken !== "" && { accessToken }) };
}

// True for a static map picture of the configured maps service (same origin, static path).
export function isStaticMapUrl(address: string, access: MapsAccess): boolean {
  try {
    const url = new URL(address);
    return url.origin === new URL(access.origin).origin && STATIC_MAP_PATH.test(url.pathname);
  } catch {
    return false;
  }
}

// The address to fetch: a static map picture gets the token as its access_token query value.
export function withMapsAccessToken(address: string, access: MapsAccess): string {
  if (!access.accessToken || !isStaticMapUrl(address, access)) return address;
  const url = new URL(address);
  url.searchParams.set("access_token", access.accessToken);
  return url.href;
}
