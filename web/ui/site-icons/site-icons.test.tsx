// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, describe, expect, test } from "vitest";
import { ImageSourceResolverContext, SiteIcon, forgetFailedSiteIcons } from "./site-icon";
import { faviconAddress, setFaviconServiceHost, siteIconAddress, siteLogoFor } from "./site-icon-address";
import { SITE_LOGO_SOURCES } from "./site-logo-sources";

afterEach(() => {
  cleanup();
  forgetFailedSiteIcons();
  setFaviconServiceHost("https://www.google.com");
});

describe("siteLogoFor", () => {
  test.each<[string, string | undefined]>([
    ["https://x.com/someone/status/1", "x"],
    ["https://twitter.com/someone", "x"],
    ["x.com", "x"],
    ["X.COM", "x"],
    ["https://WWW.X.com/a", "x"],
    ["https://mobile.x.com/a", "x"],
    ["evilx.com", undefined],
    ["https://evilx.com/a", undefined],
    ["https://x.com.evil.example/a", undefined],
    ["https://www.instagram.com/p/abc", "instagram"],
    ["https://m.youtube.com/watch?v=1", "youtube"],
    ["https://music.youtube.com/watch?v=1", "youtube"],
    ["https://youtu.be/abc", "youtube"],
    ["https://notyoutube.com/", undefined],
    ["https://open.spotify.com/track/1", "spotify"],
    ["https://spotify.link/abc", "spotify"],
    ["https://github.com/a/b", "github"],
    ["https://gist.github.com/a", "github"],
    ["https://www.linkedin.com/in/someone", "linkedin"],
    ["https://uk.pinterest.com/pin/1", "pinterest"],
    ["https://pin.it/abc", "pinterest"],
    ["https://www.tiktok.com/@a", "tiktok"],
    ["https://vm.tiktok.com/abc", "tiktok"],
    ["https://vt.tiktok.com/abc", "tiktok"],
    ["www.www.x.com", "x"],
    ["https://example.com/", undefined],
    ["not a url", undefined],
  ])("%s → %s", (text, platform) => {
    expect(siteLogoFor(text)?.platform).toBe(platform);
  });

  test("fourteen hosts in all, with a PNG picture each", () => {
    expect(SITE_LOGO_SOURCES.flatMap((s) => s.hosts)).toHaveLength(14);
    for (const source of SITE_LOGO_SOURCES) {
      const src = siteLogoFor(source.hosts[0])!.src;
      if (source.separateAsset) expect(src).toBe(`/site-logos/${source.platform}.png`);
      else {
        expect(src.startsWith("data:image/png;base64,")).toBe(true);
        const png = Buffer.from(src.slice("data:image/png;base64,".length), "base64");
        expect(png.readUInt32BE(16)).toBe(source.size);
        expect(png.readUInt32BE(20)).toBe(source.size);
      }
    }
  });
});

describe("siteIconAddress", () => {
  test.each<[string, string | undefined]>([
    ["https://example.com/page", "https://www.google.com/s2/favicons?domain=example.com&sz=64"],
    ["https://Bücher.example/x", "https://www.google.com/s2/favicons?domain=xn--bcher-kva.example&sz=64"],
    ["http://sub.example.org:8080/", "https://www.google.com/s2/favicons?domain=sub.example.org&sz=64"],
    ["not a url", undefined],
    ["example.com", undefined],
    ["mailto:someone@example.com", undefined],
  ])("%s → %s", (address, src) => {
    expect(siteIconAddress(address)?.src).toBe(src);
  });

  test("the favicon host is a setting", () => {
    setFaviconServiceHost("http://127.0.0.1:9/");
    expect(faviconAddress("a b.example")).toBe("http://127.0.0.1:9/s2/favicons?domain=a%20b.example&sz=64");
  });

  test("a known platform gets its built-in logo", () => {
    expect(siteIconAddress("https://www.youtube.com/watch?v=x")).toMatchObject({ builtIn: true });
  });
});

describe("SiteIcon", () => {
  test("an address that is not a URL shows the fallback at once, with no picture", () => {
    const { container } = render(<SiteIcon url="nothing here" />);
    expect(container.querySelector("img")).toBeNull();
    expect(container.querySelector("svg")).not.toBeNull();
  });

  test("an unlisted site shows the service's picture through the resolver; a failure sticks for that address", () => {
    const resolve = (s: string) => `${s}&resolved`;
    const view = (url: string) => (
      <ImageSourceResolverContext.Provider value={resolve}>
        <SiteIcon url={url} />
      </ImageSourceResolverContext.Provider>
    );
    const { container, rerender } = render(view("https://example.com/a"));
    const img = container.querySelector("img")!;
    expect(img.getAttribute("src")).toBe("https://www.google.com/s2/favicons?domain=example.com&sz=64&resolved");
    expect(img.getAttribute("alt")).toBe("");
    expect(img.getAttribute("aria-hidden")).toBe("true");
    act(() => void fireEvent.error(img));
    expect(container.querySelector("img")).toBeNull();
    rerender(view("https://other.example/"));
    expect(container.querySelector("img")).not.toBeNull();
    rerender(view("https://example.com/b"));
    expect(container.querySelector("img")).toBeNull();
  });

  test("a built-in logo is not passed through the resolver", () => {
    const { container } = render(
      <ImageSourceResolverContext.Provider value={() => "resolved"}>
        <SiteIcon url="https://github.com/a" />
      </ImageSourceResolverContext.Provider>,
    );
    expect(container.querySelector("img")!.getAttribute("src")!.startsWith("data:image/png")).toBe(true);
  });
});
