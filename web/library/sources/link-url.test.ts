import { describe, expect, test } from "vitest";
import { linkItemUrl, normalizedLinkUrl, parseWebUrl } from "./link-url";

describe("normalizedLinkUrl", () => {
  test.each([
    ["sorts the query, drops tracking parameters and the fragment", "https://example.com/a?b=2&utm_source=x&a=1#top", "https://example.com/a?a=1&b=2"],
    ["drops tracking parameters whatever their case", "https://example.com/a?UTM_Campaign=z&q=1", "https://example.com/a?q=1"],
    ["leaves no question mark when only si was there", "https://example.com/track?si=abc", "https://example.com/track"],
    ["drops every parameter of a tracking name", "https://example.com/?fbclid=1&x=2&fbclid=3&Feature=share&mc_cid=1&MC_EID=2&gclid=9", "https://example.com/?x=2"],
    ["keeps parameters of one name in their order", "https://example.com/?b=2&a=3&b=1", "https://example.com/?a=3&b=2&b=1"],
    ["rewrites the query even when nothing is removed", "https://example.com/?q=a%20b", "https://example.com/?q=a+b"],
    ["removes trailing slashes", "https://example.com/docs/", "https://example.com/docs"],
    ["removes several trailing slashes", "https://example.com/docs//", "https://example.com/docs"],
    ["keeps the bare root path", "https://example.com/", "https://example.com/"],
    ["lower-cases the host", "HTTPS://WWW.Example.COM/Path", "https://www.example.com/Path"],
    ["trims surrounding white space", "  https://example.com/x \n", "https://example.com/x"],
    ["keeps a port", "http://example.com:8080/x/?a=1", "http://example.com:8080/x?a=1"],
  ])("%s", (_name, input, expected) => {
    expect(normalizedLinkUrl(input)).toBe(expected);
  });

  test.each(["ftp://example.com/a", "mailto:a@example.com", "example.com/a", "", "https://"])("gives nothing for %j", (input) => {
    expect(normalizedLinkUrl(input)).toBeUndefined();
    expect(parseWebUrl(input)).toBeUndefined();
  });
});

describe("linkItemUrl", () => {
  test.each([
    ["https://example.com/a/#frag", "https://example.com/a"],
    ["https://example.com/a/?q=1", "https://example.com/a/?q=1"],
    ["https://example.com/", "https://example.com"],
    ["https://example.com/a//", "https://example.com/a/"],
    [" http://example.com/a?utm_source=x ", "http://example.com/a?utm_source=x"],
    ["https://example.com/login?next=/", "https://example.com/login?next=/"],
    ["https://example.com/a/?next=/#top", "https://example.com/a/?next=/"],
    ["https://example.com/a/?", "https://example.com/a/?"],
    ["https://example.com/a/#top/", "https://example.com/a"],
  ])("%s is stored as %s", (input, expected) => {
    expect(linkItemUrl(input)).toBe(expected);
  });

  test.each(["ftp://example.com/a", "not a link"])("%s is refused", (input) => {
    expect(() => linkItemUrl(input)).toThrow("Use an http or https link.");
  });
});
