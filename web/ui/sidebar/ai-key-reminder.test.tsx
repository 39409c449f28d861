// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";

const stored = vi.hoisted(() => ({ key: null as null | { provider: "openai"; apiKey: string } }));
vi.mock("../../enrichment/ai-key", () => ({ readAiKey: async () => stored.key }));

import { LINK_ENRICHMENT_KEY } from "../../enrichment/links/link-enrichment-queue";
import { AiKeyReminder } from "./ai-key-reminder";

const show = (onOpen = vi.fn()) =>
  render(
    <QueryClientProvider client={new QueryClient()}>
      <AiKeyReminder onOpen={onOpen} />
    </QueryClientProvider>,
  );

beforeEach(() => localStorage.clear());
afterEach(() => cleanup());

test("without a stored key it asks for one and opens the AI settings", async () => {
  stored.key = null;
  const onOpen = vi.fn();
  show(onOpen);
  fireEvent.click(await screen.findByRole("button", { name: "Add AI key" }));
  expect(onOpen).toHaveBeenCalledOnce();
});

test("a provider's refusal asks to check the key; a working key shows nothing", async () => {
  stored.key = { provider: "openai", apiKey: "k" };
  localStorage.setItem(LINK_ENRICHMENT_KEY, JSON.stringify({ queuedItemIds: ["a"], confirmedCount: 1, pausedBy: "provider", isOfferDue: false }));
  show();
  expect(await screen.findByRole("button", { name: "Check AI key" })).toBeTruthy();
  cleanup();
  localStorage.setItem(LINK_ENRICHMENT_KEY, JSON.stringify({ queuedItemIds: [], confirmedCount: 0, pausedBy: null, isOfferDue: false }));
  const { container } = show();
  await new Promise((r) => setTimeout(r, 20));
  expect(container.querySelector("[data-ai-key-reminder]")).toBeNull();
});
