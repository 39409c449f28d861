// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test } from "vitest";
import type { AiProviderKey } from "../../../enrichment/ai-key";
import { readTranscriptionSettings, TRANSCRIPTION_SETTINGS_KEY } from "../../../transcription/transcription-settings";
import { TranscriptionSection } from "./transcription-section";
import type { WhisperModelCommands } from "./use-whisper-model-rows";
import type { WhisperDownloadProgress, WhisperModelStatus } from "./whisper-model-rows";

interface FakeCommands extends WhisperModelCommands {
  models: WhisperModelStatus[];
  calls: string[];
  emit(progress: WhisperDownloadProgress): void;
  finishDownload(error?: string): void;
  failRemoval: string | null;
}

function fakeCommands(models: WhisperModelStatus[]): FakeCommands {
  let handler: ((progress: WhisperDownloadProgress) => void) | null = null;
  let settle: ((error?: string) => void) | null = null;
  const fake: FakeCommands = {
    models,
    calls: [],
    failRemoval: null,
    list: async () => fake.models.map((model) => ({ ...model })),
    download: (name) => {
      fake.calls.push(`download ${name}`);
      return new Promise((resolve, reject) => {
        settle = (error) => (error ? reject(error) : resolve());
      });
    },
    cancel: async () => {
      fake.calls.push("cancel");
      settle?.("Download stopped.");
    },
    remove: async (name) => {
      fake.calls.push(`remove ${name}`);
      if (fake.failRemoval) throw fake.failRemoval;
      fake.models = fake.models.map((model) => (model.name === name ? { ...model, downloaded: false } : model));
    },
    onProgress: async (next) => {
      handler = next;
      return () => {
        handler = null;
      };
    },
    emit: (progress) => handler?.(progress),
    finishDownload: (error) => settle?.(error),
  };
  return fake;
}

const standardModels = (): WhisperModelStatus[] => [
  { name: "small", bytes: 190085487, downloaded: false },
  { name: "large-v3-turbo", bytes: 574041195, downloaded: false },
  { name: "large-v3", bytes: 1081140203, downloaded: false },
];

function show(commands: FakeCommands, key: AiProviderKey | null = null) {
  return render(
    <QueryClientProvider client={new QueryClient()}>
      <TranscriptionSection commands={commands} readKey={async () => key} locale="en" />
    </QueryClientProvider>,
  );
}

function store(settings: object) {
  localStorage.setItem(TRANSCRIPTION_SETTINGS_KEY, JSON.stringify(settings));
}

const rowOf = (title: string) => screen.getByText(title, { selector: "div.truncate" }).closest("div.flex.min-h-12") as HTMLElement;
const listed = () => screen.findByText("Large v3 Turbo");
const detailOf = (name: string) => document.querySelector(`[data-model-detail="${name}"]`)?.textContent;

async function openSelect(name: string) {
  const trigger = screen.getByRole("button", { name });
  fireEvent.keyDown(trigger, { key: "Enter" });
  return screen.findByRole("menu");
}

beforeEach(() => localStorage.clear());
afterEach(() => cleanup());

describe("the engine select and its gating", () => {
  test.each([
    ["no key", null],
    ["an OpenRouter key", { provider: "openrouter", apiKey: "sk-or-1" }],
  ] as const)("with %s OpenAI is offered disabled", async (_case, key) => {
    show(fakeCommands(standardModels()), key);
    const menu = await openSelect("Transcribe with");
    await waitFor(() => expect(within(menu).getByRole("menuitemradio", { name: "OpenAI (add a key under AI)" })).toBeTruthy());
    expect(within(menu).getByRole("menuitemradio", { name: "OpenAI (add a key under AI)" }).getAttribute("aria-disabled")).toBe("true");
  });

  test("with an OpenAI key OpenAI can be chosen, and the footnote shows while the Model group hides", async () => {
    show(fakeCommands(standardModels()), { provider: "openai", apiKey: "sk-1" });
    expect(await screen.findByText("Model")).toBeTruthy();
    const menu = await openSelect("Transcribe with");
    const option = await within(menu).findByRole("menuitemradio", { name: "OpenAI" });
    fireEvent.click(option);
    expect(readTranscriptionSettings().engine).toBe("openai");
    expect(await screen.findByText("OpenAI charges your account per minute of audio.")).toBeTruthy();
    expect(screen.queryByText("Model")).toBeNull();
    expect((screen.getByRole("button", { name: "Language" }) as HTMLButtonElement).disabled).toBe(false);
  });

  test("engine off disables the language and hides the Model group", async () => {
    store({ engine: "off" });
    show(fakeCommands(standardModels()));
    await waitFor(() => expect((screen.getByRole("button", { name: "Language" }) as HTMLButtonElement).disabled).toBe(true));
    expect(screen.queryByText("Model")).toBeNull();
    expect(screen.queryByText("OpenAI charges your account per minute of audio.")).toBeNull();
  });

  test("the language select lists Automatic first and writes the chosen code", async () => {
    show(fakeCommands(standardModels()));
    expect(screen.getByRole("button", { name: "Language" }).textContent).toBe("Automatic");
    const menu = await openSelect("Language");
    const names = within(menu).getAllByRole("menuitemradio").map((item) => item.textContent);
    expect(names.slice(0, 3)).toEqual(["Automatic", "Arabic", "Chinese"]);
    fireEvent.click(within(menu).getByRole("menuitemradio", { name: "Swedish" }));
    expect(readTranscriptionSettings().language).toBe("sv");
  });
});

describe("the model rows", () => {
  test("a download shows its progress rounded down, disables the other downloads, and a finished event refetches the list", async () => {
    const commands = fakeCommands(standardModels());
    show(commands);
    await waitFor(() => expect(detailOf("small")).toBe("Better with accents and noise · 190.09 MB"));
    expect(detailOf("base")).toBe("Built in, quick, for clear speech");
    expect(within(rowOf("Base")).getByText("In use")).toBeTruthy();
    fireEvent.click(within(rowOf("Small")).getByRole("button", { name: "Download" }));
    expect(commands.calls).toEqual(["download small"]);
    expect(detailOf("small")).toBe("Downloading… 0%");
    expect((within(rowOf("Large v3")).getByRole("button", { name: "Download" }) as HTMLButtonElement).disabled).toBe(true);
    expect((within(rowOf("Large v3 Turbo")).getByRole("button", { name: "Download" }) as HTMLButtonElement).disabled).toBe(true);
    act(() => commands.emit({ name: "small", receivedBytes: 95042743, totalBytes: 190085487, finished: false }));
    expect(detailOf("small")).toBe("Downloading… 49%");
    commands.models[0].downloaded = true;
    act(() => commands.emit({ name: "small", receivedBytes: 0, totalBytes: 190085487, finished: true }));
    await act(async () => commands.finishDownload());
    await waitFor(() => expect(within(rowOf("Small")).getByRole("button", { name: "Use" })).toBeTruthy());
    expect(within(rowOf("Small")).getByRole("button", { name: "Remove" })).toBeTruthy();
    expect((within(rowOf("Large v3")).getByRole("button", { name: "Download" }) as HTMLButtonElement).disabled).toBe(false);
    fireEvent.click(within(rowOf("Small")).getByRole("button", { name: "Use" }));
    expect(readTranscriptionSettings().whisperModel).toBe("small");
    expect(within(rowOf("Small")).getByText("In use")).toBeTruthy();
    expect(within(rowOf("Base")).getByRole("button", { name: "Use" })).toBeTruthy();
  });

  test("a failed download offers Try again with its message; a stopped one is missing again", async () => {
    const commands = fakeCommands(standardModels());
    show(commands);
    await listed();
    fireEvent.click(within(rowOf("Large v3")).getByRole("button", { name: "Download" }));
    act(() => commands.emit({ name: "large-v3", receivedBytes: 10, totalBytes: 1081140203, finished: false }));
    await act(async () => commands.finishDownload("The model couldn't be downloaded. Check your connection and try again."));
    await waitFor(() => expect(detailOf("large-v3")).toBe("The model couldn't be downloaded. Check your connection and try again."));
    fireEvent.click(within(rowOf("Large v3")).getByRole("button", { name: "Try again" }));
    expect(detailOf("large-v3")).toBe("Downloading… 0%");
    fireEvent.click(within(rowOf("Large v3")).getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(within(rowOf("Large v3")).getByRole("button", { name: "Download" })).toBeTruthy());
    expect(detailOf("large-v3")).toBe("The most accurate, and slowest · 1.08 GB");
    expect(commands.calls).toEqual(["download large-v3", "download large-v3", "cancel"]);
  });

  test("removing the model in use switches to base, whose row then shows In use", async () => {
    store({ whisperModel: "large-v3-turbo" });
    const models = standardModels();
    models[1].downloaded = true;
    const commands = fakeCommands(models);
    show(commands);
    await listed();
    expect(await within(rowOf("Large v3 Turbo")).findByText("In use")).toBeTruthy();
    fireEvent.click(within(rowOf("Large v3 Turbo")).getByRole("button", { name: "Remove" }));
    await waitFor(() => expect(within(rowOf("Base")).getByText("In use")).toBeTruthy());
    expect(readTranscriptionSettings().whisperModel).toBe("base");
    expect(within(rowOf("Large v3 Turbo")).getByRole("button", { name: "Download" })).toBeTruthy();
  });

  test("a removal that fails keeps the chosen model and the row as the list says", async () => {
    store({ whisperModel: "small" });
    const models = standardModels();
    models[0].downloaded = true;
    const commands = fakeCommands(models);
    commands.failRemoval = "The model couldn't be removed.";
    show(commands);
    await listed();
    fireEvent.click(await within(rowOf("Small")).findByRole("button", { name: "Remove" }));
    await waitFor(() => expect(commands.calls).toEqual(["remove small"]));
    await new Promise((r) => setTimeout(r, 20));
    expect(readTranscriptionSettings().whisperModel).toBe("small");
    expect(within(rowOf("Small")).getByText("In use")).toBeTruthy();
  });

  test("a chosen model that is not on disk shows In use nowhere", async () => {
    store({ whisperModel: "large-v3" });
    show(fakeCommands(standardModels()));
    await listed();
    await waitFor(() => expect(within(rowOf("Large v3")).getByRole("button", { name: "Download" })).toBeTruthy());
    expect(screen.queryByText("In use")).toBeNull();
  });
});
