// The tone as the page's audio graph plays it: every oscillator that the page makes is
// recorded where it is made, with its settings and its start and stop on the audio clock,
// and every connection, so that the path to the speakers can be followed. And the tone
// queue's time on the page's clock, with audio that never runs.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import * as hooks from 'node:test';

import { TEST_TIME, settle, startProgram, suiteResources, type, waitForLine } from './harness.mjs';

const HERTZ = 1193182 / 1492;  // 799.7 Hz
const SECONDS = 144 * 2048 / 1193182;  // 0.247 s
const LATE = 0.05;  // s: how far a tone's start may stand from the audio clock when made

// Runs in the page before its first key, which makes the page's audio.
function recordAudioGraph() {
  const graph = { oscillators: [], edges: [], nodes: [], contexts: 0, scheduledParams: 0 };
  window.audioGraph = graph;
  const id = (node) => {
    let index = graph.nodes.indexOf(node);
    if (index < 0) index = graph.nodes.push(node) - 1;
    return index;
  };
  const Original = window.AudioContext;
  window.AudioContext = class extends Original {
    constructor(...args) {
      super(...args);
      graph.contexts++;
      graph.destination = id(this.destination);
      window.recordedAudioContext = this;
    }
  };
  const wrap = (prototype, name, record) => {
    const original = prototype[name];
    prototype[name] = function wrapped(...args) {
      record(this, args);
      return original.apply(this, args);
    };
  };
  wrap(AudioNode.prototype, 'connect', (node, [target]) => {
    if (target instanceof AudioNode) graph.edges.push([id(node), id(target)]);
  });
  wrap(OscillatorNode.prototype, 'start', (node, [when = 0]) => {
    graph.oscillators.push({ node: id(node), type: node.type, frequency: node.frequency.value,
      start: when, madeAt: node.context.currentTime, stop: null });
  });
  wrap(OscillatorNode.prototype, 'stop', (node, [when = 0]) => {
    const record = graph.oscillators.findLast((o) => o.node === id(node));
    if (record) record.stop = when;
  });
  // A frequency set ahead on the clock would not show in .value at start().
  wrap(AudioParam.prototype, 'setValueAtTime', () => { graph.scheduledParams++; });
}

/// Whether an edge path leads from the node to the destination.
function reaches(graph, from) {
  const seen = new Set();
  const next = [from];
  while (next.length) {
    const node = next.pop();
    if (node === graph.destination) return true;
    if (seen.has(node)) continue;
    seen.add(node);
    for (const [a, b] of graph.edges) if (a === node) next.push(b);
  }
  return false;
}

function readGraph(page) {
  return page.evaluate(() => {
    const { nodes, ...rest } = window.audioGraph;
    return rest;
  });
}

// Runs in the page before its first key: every audio context stays suspended, as with no
// output device or audio that the browser refuses.
function holdAudioSuspended() {
  window.AudioContext = class extends window.AudioContext {
    constructor(...args) {
      super(...args);
      super.suspend();
    }

    get state() {
      return 'suspended';
    }

    resume() {
      return Promise.resolve();
    }
  };
}

describe('the tone', { timeout: TEST_TIME * 3 }, () => {
  const resources = suiteResources(hooks);

  test('three wrong keys queue three tones of 799.7 Hz for 0.247 s, back to back',
    { timeout: TEST_TIME }, async () => {
      const page = await startProgram(resources.browser, resources.server);
      try {
        await page.evaluate(recordAudioGraph);
        assert.equal((await readGraph(page)).oscillators.length, 0, 'no tone before a key');
        // A key press that the program does not see makes the audio; the three wrong keys
        // then come in one piece, so that all three are queued while the first sounds,
        // however slowly the driver types.
        await page.keyboard.press('Shift');
        await page.waitForFunction(() => window.program.audioContext !== null);
        await page.evaluate(() => window.program.typed('xyz'));
        await page.waitForFunction(() => window.audioGraph.oscillators.length >= 3);
        await settle(page);
        const graph = await readGraph(page);
        const { oscillators } = graph;
        assert.equal(oscillators.length, 3, JSON.stringify(oscillators));
        assert.equal(graph.contexts, 1);
        assert.equal(graph.scheduledParams, 0, 'no frequency or level set ahead on the clock');
        for (const [i, tone] of oscillators.entries()) {
          assert.equal(tone.type, 'square', `tone ${i + 1}`);
          assert.ok(Math.abs(tone.frequency - HERTZ) < 0.01, `tone ${i + 1}: ${tone.frequency} Hz`);
          assert.ok(Math.abs(tone.stop - tone.start - SECONDS) < 1e-6,
            `tone ${i + 1} lasts ${tone.stop - tone.start} s`);
          assert.ok(reaches(graph, tone.node), `tone ${i + 1} is not connected to the output`);
        }
        for (let i = 1; i < oscillators.length; i++) {
          assert.ok(Math.abs(oscillators[i].start - oscillators[i - 1].stop) < 1e-6,
            `tone ${i + 1} starts at ${oscillators[i].start}, the one before stops at ${oscillators[i - 1].stop}`);
        }
        // Queued, not played one by one: all three were scheduled while the first sounded.
        assert.ok(oscillators[2].madeAt < oscillators[0].stop,
          `the third tone was scheduled at ${oscillators[2].madeAt}, after the first ended`);
        // The first starts at once: audio began with the first key, and no tone was lost.
        assert.ok(Math.abs(oscillators[0].start - oscillators[0].madeAt) < LATE,
          `the first tone starts at ${oscillators[0].start}, scheduled at ${oscillators[0].madeAt}`);

        // Once the queue has sounded, a new tone starts when it is made, not after the old.
        await page.waitForFunction((end) => window.recordedAudioContext.currentTime > end + 0.1,
          {}, oscillators[2].stop);
        await type(page, 'x');
        await page.waitForFunction(() => window.audioGraph.oscillators.length === 4);
        const fourth = (await readGraph(page)).oscillators[3];
        assert.ok(Math.abs(fourth.start - fourth.madeAt) < LATE,
          `a later tone starts at ${fourth.start}, made at ${fourth.madeAt}`);
        assert.ok(Math.abs(fourth.stop - fourth.start - SECONDS) < 1e-6);

        // The program does not wait for its tones: the question shows while they sound.
        await page.evaluate((keys) => window.program.typed(keys), `xyz${page.texts.KeyIndex}`);
        await waitForLine(page, 13, page.texts.IndexPrompt);
        const shownAt = await page.evaluate(() => window.recordedAudioContext.currentTime);
        const last = (await readGraph(page)).oscillators.at(-1);
        assert.ok(shownAt < last.stop, `the question showed at ${shownAt}, the tones end at ${last.stop}`);
      } finally {
        await page.closeAll();
      }
    });

  // Behind the tone that sounds, 32 may wait; the next waits for room. Each tone has its
  // 0.247 s on the page's clock, heard or not, so the program goes on.
  test('with audio that never runs, 40 wrong keys take their time and the index prompt shows',
    { timeout: TEST_TIME }, async () => {
      const page = await startProgram(resources.browser, resources.server);
      try {
        await page.evaluate(holdAudioSuspended);
        await page.evaluate(() => { window.program.toneLog = []; });
        // A key press that the program does not see is the gesture that makes the audio;
        // the wrong keys then come at once, so that the queue fills.
        await page.keyboard.press('Shift');
        await page.waitForFunction(() => window.program.audioContext !== null);
        await page.evaluate(() => window.program.typed('x'.repeat(40)));
        await type(page, page.texts.KeyIndex);
        await waitForLine(page, 13, page.texts.IndexPrompt);
        const { log, state } = await page.evaluate(() => ({ log: window.program.toneLog,
          state: window.program.audioContext.state }));
        assert.equal(state, 'suspended');
        assert.equal(log.length, 40, JSON.stringify(log));
        const late = 0.002;  // s: the page's clock as coarse as some engines keep it
        for (const [i, tone] of log.entries()) {
          assert.ok(Math.abs(tone.end - tone.start - SECONDS) < 1e-6, `tone ${i + 1}: ${JSON.stringify(tone)}`);
          assert.equal(tone.audioStart, undefined, `tone ${i + 1} was played on suspended audio`);
          if (i === 0) continue;
          assert.ok(Math.abs(tone.start - Math.max(log[i - 1].end, tone.queued)) < 1e-6,
            `tone ${i + 1} starts at ${tone.start}, the one before ends at ${log[i - 1].end}`);
        }
        // The first 33 were queued at once, the sounding one and 32 behind it; each later one
        // only once the tone 33 places ahead of it had ended.
        assert.ok(log[32].queued < log[0].end, `tone 33 was queued at ${log[32].queued}`);
        for (let i = 33; i < log.length; i++) {
          assert.ok(log[i].queued >= log[i - 33].end - late,
            `tone ${i + 1} was queued at ${log[i].queued}, tone ${i - 32} ends at ${log[i - 33].end}`);
        }
      } finally {
        await page.closeAll();
      }
    });
});
