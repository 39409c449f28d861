// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { SharedQuote } from "./shared-quote";
import { QuotePictureDesigner } from "./quote-picture-designer";

const played: string[] = [];
vi.mock("../sounds/use-sound-patch", () => ({ useUiSound: () => (id: string) => void played.push(id) }));

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});
beforeEach(() => {
  played.length = 0;
});

const settle = () =>
  act(async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  });

function open(quote: SharedQuote, overrides: { copy?: () => Promise<void>; download?: () => Promise<void> } = {}) {
  const looks: string[] = [];
  const renderCard = vi.fn(async (card: HTMLElement | null) => {
    if (!card?.isConnected) throw new Error("The picture isn't on the page yet.");
    looks.push(card.dataset.quoteCard ?? "");
    return new Blob([new Uint8Array([137, 80, 78, 71])], { type: "image/png" });
  });
  const host = {
    onCopyPicture: vi.fn(overrides.copy ?? (async () => {})),
    onDownloadPicture: vi.fn(overrides.download ?? (async () => {})),
    onOpenLink: vi.fn(),
  };
  const logged: string[] = [];
  render(<QuotePictureDesigner quote={quote} open onOpenChange={() => {}} {...host} render={renderCard} log={(message) => logged.push(message)} />);
  return { looks, renderCard, host, logged };
}

const click = (name: string) => fireEvent.click(screen.getByRole("button", { name }));
const ada: SharedQuote = { text: "The engine weaves patterns.", by: "Ada", work: "Notes" };

describe("the share dialog", () => {
  test("opens on the page design and light paper, with its header and no credit block for an uncredited quote", () => {
    open({ text: "Less is more." });
    expect(screen.getByText("Share quote")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Page" }).getAttribute("aria-pressed")).toBe("true");
    expect(screen.getByRole("button", { name: "Light paper" }).getAttribute("aria-pressed")).toBe("true");
    expect(document.querySelector('[data-quote-card="page-light"]')).toBeTruthy();
    expect(document.querySelector('[data-part="credit"]')).toBeNull();
    expect(screen.getByText("The quote as a picture").className).toContain("sr-only");
    expect(document.activeElement?.tagName).not.toBe("BUTTON");
  });

  test("copying twice on one look renders once; each change of look renders anew", async () => {
    const { looks, host } = open(ada);
    click("Copy image");
    await settle();
    click("Copied");
    await settle();
    expect(looks).toEqual(["page-light"]);
    click("Ribbon");
    click("Copied");
    await settle();
    click("Page");
    click("Copied");
    await settle();
    expect(looks).toEqual(["page-light", "ribbon-light", "page-light"]);
    expect(host.onCopyPicture).toHaveBeenCalledTimes(4);
    expect(played).toEqual(["copied", "copied", "copied", "copied"]);
  });

  test("downloading passes the picture and its file name, then reads Saved", async () => {
    const { host } = open(ada);
    click("Download image");
    await settle();
    expect(host.onDownloadPicture).toHaveBeenCalledWith(expect.any(Blob), "Quote by Ada.png");
    expect(screen.getByRole("button", { name: "Saved" })).toBeTruthy();
    expect(screen.getByText("Saved to Downloads.")).toBeTruthy();
  });

  test("after a failed download the status says so, and the next copy renders the card again", async () => {
    const { looks, logged } = open(ada, { download: async () => Promise.reject(new Error("disk full")) });
    click("Download image");
    await settle();
    expect(screen.getByText("Couldn’t make the picture. Try again.")).toBeTruthy();
    expect(logged).toEqual(["❌ The quote's picture couldn't be shared."]);
    click("Copy image");
    await settle();
    expect(looks).toEqual(["page-light", "page-light"]);
  });

  test("a share copies, plays the sound and opens the post link; Copied stays until another action", async () => {
    vi.useFakeTimers();
    const { host } = open(ada);
    click("Post on X");
    await settle();
    expect(host.onCopyPicture).toHaveBeenCalledTimes(1);
    expect(played).toEqual(["copied"]);
    expect(host.onOpenLink).toHaveBeenCalledWith(`https://x.com/intent/post?text=${encodeURIComponent("“The engine weaves patterns.”\n— Ada, Notes")}`);
    expect(screen.getByText("Copied. Paste it into your post with Ctrl+V.")).toBeTruthy();
    act(() => void vi.advanceTimersByTime(5_000));
    expect(screen.getByRole("button", { name: "Copied" })).toBeTruthy();
  });

  test("a plain copy returns to Copy image after 1,800 ms", async () => {
    vi.useFakeTimers();
    open(ada);
    click("Copy image");
    await settle();
    act(() => void vi.advanceTimersByTime(1_799));
    expect(screen.getByRole("button", { name: "Copied" })).toBeTruthy();
    act(() => void vi.advanceTimersByTime(1));
    expect(screen.getByRole("button", { name: "Copy image" })).toBeTruthy();
  });

  test("a failed share does not open the post link", async () => {
    const { host } = open(ada, { copy: async () => Promise.reject(new Error("no clipboard")) });
    click("Post on Reddit");
    await settle();
    expect(host.onOpenLink).not.toHaveBeenCalled();
    expect(screen.getByText("Couldn’t make the picture. Try again.")).toBeTruthy();
  });

  test("the ribbon design hangs the ribbon and sets the credit in its serif", () => {
    open(ada);
    click("Ribbon");
    click("Dark paper");
    const card = document.querySelector<HTMLElement>('[data-quote-card="ribbon-dark"]')!;
    expect(card.querySelector('[data-part="ribbon"]')).toBeTruthy();
    expect(card.querySelector('[data-part="credit"]')?.textContent).toBe("AdaNotes");
    expect(screen.getByRole("button", { name: "Dark paper" }).getAttribute("aria-pressed")).toBe("true");
  });
});
