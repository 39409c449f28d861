import { expect, test } from "vitest";
import { markdownToTree } from "./markdown-pipeline";
import type { MarkdownRenderRequest, MarkdownRenderResponse } from "./markdown-tree";
import { MARKDOWN_WORKER_STOPPED, MARKDOWN_WORKER_UNAVAILABLE, createMarkdownWorkerClient, type MarkdownWorkerLike } from "./markdown-worker-client";

// A worker that holds each request until the test answers it.
class HeldWorker implements MarkdownWorkerLike {
  onmessage: ((event: MessageEvent<MarkdownRenderResponse>) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;
  requests: MarkdownRenderRequest[] = [];
  terminated = false;
  postMessage(message: MarkdownRenderRequest) {
    this.requests.push(message);
  }
  terminate() {
    this.terminated = true;
  }
  async answer(index: number) {
    const { id, markdown } = this.requests[index];
    try {
      this.onmessage?.({ data: { id, tree: await markdownToTree(markdown) } } as MessageEvent<MarkdownRenderResponse>);
    } catch (error) {
      this.onmessage?.({ data: { id, error: String(error) } } as MessageEvent<MarkdownRenderResponse>);
    }
  }
  fail(index: number, error: string) {
    this.onmessage?.({ data: { id: this.requests[index].id, error } } as MessageEvent<MarkdownRenderResponse>);
  }
  crash() {
    this.onerror?.(new Event("error"));
  }
}

function firstText(tree: unknown): string {
  return JSON.stringify(tree).match(/"value":"([^"]*)"/)?.[1] ?? "";
}

test("replies are matched to their requests by id, in any order", async () => {
  const workers: HeldWorker[] = [];
  const client = createMarkdownWorkerClient(() => {
    const worker = new HeldWorker();
    workers.push(worker);
    return worker;
  });
  const first = client.read("first");
  const second = client.read("second");
  expect(workers).toHaveLength(1);
  expect(workers[0].requests.map((request) => request.id)).toEqual([0, 1]);
  await workers[0].answer(1);
  await workers[0].answer(0);
  expect(firstText(await first)).toBe("first");
  expect(firstText(await second)).toBe("second");
  expect(client.pendingCount).toBe(0);
});

test("a rendering error rejects only its request and keeps the worker", async () => {
  const workers: HeldWorker[] = [];
  const client = createMarkdownWorkerClient(() => {
    const worker = new HeldWorker();
    workers.push(worker);
    return worker;
  });
  const failing = client.read("a");
  workers[0].fail(0, "Bad input");
  await expect(failing).rejects.toThrow("Bad input");
  const next = client.read("b");
  await workers[0].answer(1);
  expect(firstText(await next)).toBe("b");
  expect(workers).toHaveLength(1);
});

test("a worker that stops rejects every pending request, and the next request starts a new worker", async () => {
  const workers: HeldWorker[] = [];
  const client = createMarkdownWorkerClient(() => {
    const worker = new HeldWorker();
    workers.push(worker);
    return worker;
  });
  const zero = client.read("zero");
  await workers[0].answer(0);
  await zero;
  const one = client.read("one");
  const two = client.read("two");
  workers[0].crash();
  await expect(one).rejects.toThrow(MARKDOWN_WORKER_STOPPED);
  await expect(two).rejects.toThrow(MARKDOWN_WORKER_STOPPED);
  expect(workers[0].terminated).toBe(true);
  // A late reply of the stopped worker settles nothing.
  await workers[0].answer(1);
  const three = client.read("three");
  expect(workers).toHaveLength(2);
  await workers[1].answer(0);
  expect(firstText(await three)).toBe("three");
});

test("a worker that fails before its first answer is reported once, and no other is started", async () => {
  const workers: HeldWorker[] = [];
  const reports: string[] = [];
  const client = createMarkdownWorkerClient(
    () => {
      const worker = new HeldWorker();
      workers.push(worker);
      return worker;
    },
    (message) => reports.push(message),
  );
  const first = client.read("first");
  workers[0].crash();
  await expect(first).rejects.toThrow(MARKDOWN_WORKER_UNAVAILABLE);
  await expect(client.read("second")).rejects.toThrow(MARKDOWN_WORKER_UNAVAILABLE);
  await expect(client.read("third")).rejects.toThrow(MARKDOWN_WORKER_UNAVAILABLE);
  expect(workers).toHaveLength(1);
  expect(reports).toHaveLength(1);
});
