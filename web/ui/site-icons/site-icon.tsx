// A link's site logo as a decorative picture, or the link icon when there is none or it fails.
import { createContext, useContext, useState } from "react";
import { cn } from "../kit/class-names";
import { Icon } from "../kit/icons/icon";
import { icons } from "../kit/icons/icon-set";
import { siteIconAddress } from "./site-icon-address";

/** Maps an image source to the address the page loads; item pages turn file paths into asset URLs. */
export type ImageSourceResolver = (source: string) => string;

export const ImageSourceResolverContext = createContext<ImageSourceResolver>((source) => source);

export function useImageSourceResolver(): ImageSourceResolver {
  return useContext(ImageSourceResolverContext);
}

// Picture addresses that failed to load, for the page's life.
const failedAddresses = new Set<string>();

export function forgetFailedSiteIcons(): void {
  failedAddresses.clear();
}

export interface SiteIconProps {
  url: string;
  className?: string;
}

export function SiteIcon({ url, className }: SiteIconProps) {
  const resolve = useImageSourceResolver();
  const [, setFailures] = useState(0);
  const address = siteIconAddress(url);
  const fallback = (
    <span aria-hidden className={cn("inline-flex size-5 shrink-0 items-center justify-center", className)}>
      <Icon icon={icons.link} size={16} className="opacity-55" />
    </span>
  );
  const src = address ? (address.builtIn ? address.src : resolve(address.src)) : undefined;
  if (!src || failedAddresses.has(src)) return fallback;
  return (
    <img
      src={src}
      alt=""
      aria-hidden
      draggable={false}
      referrerPolicy="no-referrer"
      className={cn("size-5 shrink-0 rounded-[min(10px,25%)] object-contain", className)}
      onError={() => {
        failedAddresses.add(src);
        setFailures((n) => n + 1);
      }}
    />
  );
}
