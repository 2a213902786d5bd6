// Runs in the window's page once it has loaded: one command round trip,
// then holds the window open while the benchmark samples its memory.
const answered = await window.__VEXTORIN__.invoke("is_npcap_available", {}).then(() => Date.now());
await new Promise((r) => setTimeout(r, 2500));
return { answeredAt: answered };
