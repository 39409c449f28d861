// A private session bus with an unlocked keyring on it, for tests that store an AI key.
import { DesktopBus } from "./desktop-bus";

export class KeyringBus extends DesktopBus {
  override async start(): Promise<void> {
    await super.start();
    await this.keyring();
  }
}
