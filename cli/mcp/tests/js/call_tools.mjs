// Connects to `quorvel mcp` through the MCP SDK's client and stdio transport, lists the tools,
// makes the calls a JSON file names, and prints everything it saw as one JSON object.
// Usage: node call_tools.mjs <quorvel executable> <calls.json>
import { readFileSync } from "node:fs";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const [quorvel, callsFile] = process.argv.slice(2);
const calls = JSON.parse(readFileSync(callsFile, "utf8"));

const transport = new StdioClientTransport({
  command: quorvel,
  args: ["mcp"],
  env: { ...process.env },
  stderr: "inherit",
});
const client = new Client({ name: "quorvel-mcp-check", version: "1.0.0" });
await client.connect(transport);

const seen = {
  serverVersion: client.getServerVersion(),
  capabilities: client.getServerCapabilities(),
  instructions: client.getInstructions(),
  tools: (await client.listTools()).tools,
  calls: {},
};
for (const { label, name, arguments: args } of calls) {
  seen.calls[label] = await client.callTool({ name, arguments: args });
}
await client.close();
process.stdout.write(JSON.stringify(seen));
