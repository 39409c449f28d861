// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { AiProviderKey } from "../../../enrichment/ai-key";
import { libraryAiEnabledSetting } from "../../../enrichment/ai-settings";
import type { EnrichableLink } from "../../../enrichment/links/enrichable-links";
import { LINK_ENRICHMENT_KEY, LinkEnrichmentQueue } from "../../../enrichment/links/link-enrichment-queue";
import { AiSection, type AiSectionServices } from "./ai-section";
import type { AiKeyServices } from "./use-ai-key-state";

interface Fake {
  services: AiSectionServices;
  stored: AiProviderKey | null;
  checked: AiProviderKey[];
  announced: string[];
  copied: string[];
  refuse: string | null;
  storeFails: string | null;
}

function fake(options: { key?: AiProviderKey | null; links?: EnrichableLink[]; serverPath?: string | null } = {}): Fake {
  const state = { stored: options.key ?? null, checked: [], announced: [], copied: [], refuse: null, storeFails: null } as unknown as Fake;
  const key: AiKeyServices = {
    readKey: async () => state.stored,
    checkKey: async (candidate) => {
      state.checked.push(candidate);
      return state.refuse ? { isWorking: false, problem: state.refuse } : { isWorking: true };
    },
    storeKey: async (provider, apiKey) => {
      if (state.storeFails) throw state.storeFails;
      state.stored = { provider, apiKey };
    },
    deleteKey: async () => {
      state.stored = null;
    },
    setAiEnabled: (on) => libraryAiEnabledSetting().write(on),
    offerLinks: () => queue.offer(),
    announce: async () => {
      state.announced.push("library-ai");
    },
  };
  const queue = new LinkEnrichmentQueue();
  const path = options.serverPath === undefined ? "/opt/quarn/quarn-mcp" : options.serverPath;
  state.services = {
    key,
    aiEnabled: libraryAiEnabledSetting(),
    queue,
    enrichableLinks: async (leaveOut) => (options.links ?? []).filter((link) => !leaveOut.includes(link.id)),
    mcpServerPath: () => (path === null ? new Promise<string>(() => {}) : Promise.resolve(path)),
    writeText: async (text) => {
      state.copied.push(text);
    },
    libraryFolderPath: "/home/someone/Quarn",
    locale: "en-US",
  };
  return state;
}

function show(state: Fake) {
  return render(
    <QueryClientProvider client={new QueryClient()}>
      <AiSection services={state.services} />
    </QueryClientProvider>,
  );
}

const links = (count: number): EnrichableLink[] => Array.from({ length: count }, (_, i) => ({ id: `l${i}`, title: `Link ${i}`, site: "example.com" }));
const keyField = (name = "OpenAI key") => screen.getByLabelText(name) as HTMLInputElement;
const keyDetail = () => document.querySelector("[data-ai-key-detail]") as HTMLElement;
const aiSwitch = () => screen.getByRole("switch", { name: "Use AI in my library" });

async function paste(field: HTMLInputElement, text: string) {
  field.focus();
  fireEvent.change(field, { target: { value: text } });
  await act(async () => {
    fireEvent.keyDown(field, { key: "Enter" });
  });
}

async function pick(provider: "OpenAI" | "OpenRouter") {
  fireEvent.keyDown(screen.getByRole("button", { name: "AI provider" }), { key: "Enter" });
  fireEvent.click(await within(await screen.findByRole("menu")).findByRole("menuitemradio", { name: provider }));
}

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

test("with no key the provider list says Choose and the key row waits for a provider", async () => {
  show(fake());
  expect((await screen.findByRole("button", { name: "AI provider" })).textContent).toBe("Choose");
  expect(screen.queryByText("API key")).toBeNull();
  await pick("OpenRouter");
  expect(keyDetail().textContent).toBe("Paste your OpenRouter key. It stays on this computer.");
  expect(keyField("OpenRouter key").placeholder).toBe("sk-or-…");
  expect(keyField("OpenRouter key").type).toBe("password");
  expect(keyField("OpenRouter key").getAttribute("autocomplete")).toBe("off");
  expect(keyField("OpenRouter key").getAttribute("spellcheck")).toBe("false");
});

test("a working key is stored trimmed, turns AI on, opens the offer and is announced once", async () => {
  const state = fake({ links: links(3) });
  show(state);
  await screen.findByRole("button", { name: "AI provider" });
  expect(aiSwitch().getAttribute("aria-checked")).toBe("false");
  expect(screen.getByText("Eligible links")).toBeTruthy();
  await pick("OpenAI");
  await paste(keyField(), "  sk-test-1  ");
  await waitFor(() => expect(keyDetail().textContent).toBe("Key works. Saved in your system's password store."));
  expect(state.checked).toEqual([{ provider: "openai", apiKey: "sk-test-1" }]);
  expect(state.stored).toEqual({ provider: "openai", apiKey: "sk-test-1" });
  expect(aiSwitch().getAttribute("aria-checked")).toBe("true");
  expect(state.announced).toEqual(["library-ai"]);
  expect(await screen.findByText("Improve 3 links with OpenAI?")).toBeTruthy();
  expect(screen.getByRole("button", { name: "Improve all 3" })).toBeTruthy();
  expect(screen.getByRole("button", { name: "Remove" })).toBeTruthy();
});

test("a key that fails the check is not stored; the problem shows in the warning colour and the old key stays", async () => {
  const state = fake({ key: { provider: "openai", apiKey: "sk-old" } });
  state.refuse = "OpenAI didn't accept this key. Check it and paste it again.";
  show(state);
  await waitFor(() => expect(keyField().value).toBe("sk-old"));
  expect(keyDetail().textContent).toBe("Saved in your system's password store.");
  await paste(keyField(), "sk-bad");
  await waitFor(() => expect(keyDetail().textContent).toBe("OpenAI didn't accept this key. Check it and paste it again."));
  expect(keyDetail().className).toContain("text-tint-orange");
  expect(state.stored).toEqual({ provider: "openai", apiKey: "sk-old" });
  expect(state.announced).toEqual([]);
  expect(aiSwitch().getAttribute("aria-checked")).toBe("false");
});

test("a secret store error fails the save with its sentence", async () => {
  const state = fake();
  state.storeFails = "Quarn couldn't reach your system's password store.";
  show(state);
  await screen.findByRole("button", { name: "AI provider" });
  await pick("OpenAI");
  await paste(keyField(), "sk-1");
  await waitFor(() => expect(keyDetail().textContent).toBe("Quarn couldn't reach your system's password store."));
  expect(state.announced).toEqual([]);
});

test.each([
  ["the same key", "sk-old"],
  ["the same key with spaces", "  sk-old "],
  ["only spaces", "    "],
])("pasting %s saves nothing", async (_case, text) => {
  const state = fake({ key: { provider: "openai", apiKey: "sk-old" } });
  show(state);
  await waitFor(() => expect(keyField().value).toBe("sk-old"));
  await paste(keyField(), text);
  expect(state.checked).toEqual([]);
  expect(state.announced).toEqual([]);
});

test("Escape returns the field to the shown key without a save", async () => {
  const state = fake({ key: { provider: "openai", apiKey: "sk-old" } });
  show(state);
  await waitFor(() => expect(keyField().value).toBe("sk-old"));
  keyField().focus();
  fireEvent.change(keyField(), { target: { value: "sk-other" } });
  fireEvent.keyDown(keyField(), { key: "Escape" });
  expect(keyField().value).toBe("sk-old");
  expect(state.checked).toEqual([]);
});

test("picking the other provider empties the key field until its own key is saved", async () => {
  const state = fake({ key: { provider: "openai", apiKey: "sk-old" } });
  show(state);
  await waitFor(() => expect(keyField().value).toBe("sk-old"));
  await pick("OpenRouter");
  expect(keyField("OpenRouter key").value).toBe("");
  expect(keyDetail().textContent).toBe("Paste your OpenRouter key. It stays on this computer.");
  expect(screen.queryByRole("button", { name: "Remove" })).toBeNull();
  await paste(keyField("OpenRouter key"), "sk-or-new");
  await waitFor(() => expect(keyField("OpenRouter key").value).toBe("sk-or-new"));
  expect(state.stored).toEqual({ provider: "openrouter", apiKey: "sk-or-new" });
});

test("removing the key leaves the switch as it was and is announced", async () => {
  libraryAiEnabledSetting().write(true);
  const state = fake({ key: { provider: "openai", apiKey: "sk-old" } });
  show(state);
  fireEvent.click(await screen.findByRole("button", { name: "Remove" }));
  // With no key and no provider picked, none is chosen.
  await waitFor(() => expect(screen.getByRole("button", { name: "AI provider" }).textContent).toBe("Choose"));
  expect(screen.queryByText("API key")).toBeNull();
  expect(state.stored).toBeNull();
  expect(aiSwitch().getAttribute("aria-checked")).toBe("true");
  expect(state.announced).toEqual(["library-ai"]);
});

test("flipping the switch writes the setting and announces it", async () => {
  const state = fake();
  show(state);
  fireEvent.click(await screen.findByRole("switch", { name: "Use AI in my library" }));
  expect(libraryAiEnabledSetting().read()).toBe(true);
  expect(state.announced).toEqual(["library-ai"]);
});

describe("existing links", () => {
  function queueState(value: object) {
    localStorage.setItem(LINK_ENRICHMENT_KEY, JSON.stringify({ queuedItemIds: [], confirmedCount: 0, pausedBy: null, isOfferDue: false, ...value }));
  }

  test("3 queued of 10 confirmed: 7 of 10 improved with the bar at 70 %, Pause while running", async () => {
    libraryAiEnabledSetting().write(true);
    queueState({ queuedItemIds: ["a", "b", "c"], confirmedCount: 10 });
    const state = fake({ key: { provider: "openai", apiKey: "sk-1" } });
    show(state);
    expect(await screen.findByText("7 of 10 improved. Links stay usable while they wait.")).toBeTruthy();
    expect(screen.getByRole("progressbar", { name: "Links improved" }).getAttribute("aria-valuenow")).toBe("70");
    expect(screen.getByText("Improving links with OpenAI")).toBeTruthy();
    expect(screen.getByRole("status", { name: "Improving links" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Pause" }));
    expect(state.services.queue.state.pausedBy).toBe("person");
    expect(await screen.findByText("Paused")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Resume" }));
    expect(state.services.queue.state.pausedBy).toBeNull();
  });

  test("a provider's refusal shows the attention row, a warning bar and Try again resumes", async () => {
    libraryAiEnabledSetting().write(true);
    queueState({ queuedItemIds: ["a"], confirmedCount: 4, pausedBy: "provider" });
    const state = fake({ key: { provider: "openrouter", apiKey: "sk-or-1" } });
    show(state);
    expect(await screen.findByText("Key needs attention")).toBeTruthy();
    expect(screen.getByText("OpenRouter refused the last request. Check the key and your balance, then try again.").className).toContain("text-tint-orange");
    expect(screen.getByText("Paused until OpenRouter accepts requests")).toBeTruthy();
    expect(screen.getByRole("progressbar", { name: "Links improved" }).className).toContain("[&>div]:bg-tint-orange");
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(state.services.queue.state.pausedBy).toBeNull();
    await waitFor(() => expect(screen.queryByText("Key needs attention")).toBeNull());
  });

  test("without a key the eligible links wait, with Improve… disabled", async () => {
    show(fake({ links: links(2) }));
    expect(await screen.findByText("Links and posts saved without AI. Turn on AI and add a key to improve them.")).toBeTruthy();
    expect(document.querySelector("[data-eligible-count]")!.textContent).toBe("2");
    expect((screen.getByRole("button", { name: "Improve…" }) as HTMLButtonElement).disabled).toBe(true);
  });

  test("when ready, Improve… opens the offer; Choose… confirms only the checked links", async () => {
    // The chooser's list draws the rows its scroller has room for.
    vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(264);
    vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(560);
    libraryAiEnabledSetting().write(true);
    const state = fake({ key: { provider: "openai", apiKey: "sk-1" }, links: links(3) });
    show(state);
    fireEvent.click(await screen.findByRole("button", { name: "Improve…" }));
    fireEvent.click(await screen.findByRole("button", { name: "Choose…" }));
    const improve = screen.getByRole("button", { name: "Improve links" }) as HTMLButtonElement;
    expect(improve.disabled).toBe(true);
    fireEvent.click(screen.getByRole("checkbox", { name: "Link 1" }));
    fireEvent.click(screen.getByRole("button", { name: "Improve 1 link" }));
    expect(state.services.queue.state).toMatchObject({ queuedItemIds: ["l1"], confirmedCount: 1, isOfferDue: false });
    expect(await screen.findByText("0 of 1 improved. Links stay usable while they wait.")).toBeTruthy();
  });

  test("after Improve all the improved links leave the list and are not offered again", async () => {
    libraryAiEnabledSetting().write(true);
    queueState({ isOfferDue: true });
    const library = links(2);
    const state = fake({ key: { provider: "openai", apiKey: "sk-1" }, links: library });
    let loads = 0;
    const load = state.services.enrichableLinks;
    state.services.enrichableLinks = (leaveOut) => {
      loads += 1;
      return load(leaveOut);
    };
    show(state);
    fireEvent.click(await screen.findByRole("button", { name: "Improve all 2" }));
    expect(state.services.queue.state.queuedItemIds).toEqual(["l0", "l1"]);
    // The main window improves both links: they are articles now, and leave the queue.
    library.length = 0;
    act(() => state.services.queue.finishLink("l0"));
    act(() => state.services.queue.finishLink("l1"));
    await waitFor(() => expect(screen.queryByText("0 of 2 improved. Links stay usable while they wait.")).toBeNull());
    await waitFor(() => expect(screen.queryByText("Existing links")).toBeNull());
    const before = loads;
    // Links saved or changed elsewhere show once the window is in front again.
    library.push({ id: "l9", title: "Link 9", site: "example.com" });
    act(() => {
      window.dispatchEvent(new Event("visibilitychange"));
      window.dispatchEvent(new Event("focus"));
    });
    await waitFor(() => expect(document.querySelector("[data-eligible-count]")?.textContent).toBe("1"));
    expect(loads).toBeGreaterThan(before);
  });

  test("Keep as links declines the offer", async () => {
    libraryAiEnabledSetting().write(true);
    queueState({ isOfferDue: true });
    const state = fake({ key: { provider: "openai", apiKey: "sk-1" }, links: links(1) });
    show(state);
    expect(await screen.findByText("Improve 1 link with OpenAI?")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Improve it" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Keep as links" }));
    expect(state.services.queue.state.isOfferDue).toBe(false);
    expect(await screen.findByText("Eligible links")).toBeTruthy();
  });
});

describe("Copy setup", () => {
  test("stays disabled while the server's path is unknown", async () => {
    show(fake({ serverPath: null }));
    expect(((await screen.findByRole("button", { name: "Copy setup" })) as HTMLButtonElement).disabled).toBe(true);
  });

  test("copies the setup and says Copied for 1,800 ms", async () => {
    const state = fake();
    show(state);
    const button = await screen.findByRole("button", { name: "Copy setup" });
    await waitFor(() => expect((button as HTMLButtonElement).disabled).toBe(false));
    vi.useFakeTimers();
    await act(async () => {
      fireEvent.click(button);
    });
    expect(JSON.parse(state.copied[0])).toEqual({ mcpServers: { quarn: { command: "/opt/quarn/quarn-mcp", args: ["/home/someone/Quarn"] } } });
    expect(state.copied[0]).toContain('\n  "mcpServers": {\n    "quarn"');
    expect(button.textContent).toBe("Copied");
    act(() => vi.advanceTimersByTime(1799));
    expect(button.textContent).toBe("Copied");
    act(() => vi.advanceTimersByTime(1));
    expect(button.textContent).toBe("Copy setup");
  });

  test("a refused clipboard logs the error and returns the label", async () => {
    const state = fake();
    state.services.writeText = async () => {
      throw new Error("denied");
    };
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    show(state);
    const button = await screen.findByRole("button", { name: "Copy setup" });
    await waitFor(() => expect((button as HTMLButtonElement).disabled).toBe(false));
    await act(async () => {
      fireEvent.click(button);
    });
    expect(log).toHaveBeenCalledWith("❌ Couldn't copy the MCP setup.", expect.any(Error));
    expect(button.textContent).toBe("Copy setup");
    log.mockRestore();
  });
});
