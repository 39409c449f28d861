// Answers the application's connectivity check on 127.0.0.1, so that its pages count as
// online; with `up` false each check is dropped, as on a network that is gone.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";

export class ProbeServer {
  private server: Server | undefined;
  up = true;
  url = "";

  async start(): Promise<void> {
    this.server = createServer((_req, res) => (this.up ? res.writeHead(204).end() : res.destroy()));
    await new Promise<void>((done) => this.server!.listen(0, "127.0.0.1", done));
    this.url = `http://127.0.0.1:${(this.server.address() as AddressInfo).port}/generate_204`;
  }

  async stop(): Promise<void> {
    const server = this.server;
    if (!server) return;
    server.closeAllConnections();
    await new Promise((done) => server.close(done));
  }
}
