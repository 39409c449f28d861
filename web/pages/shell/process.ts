// The process plug-in: ends the application and starts it again (after an update).
import { invoke } from "./invoke";

export async function relaunch(): Promise<void> {
  await invoke("shell:process.restart");
}
