// A test and benchmark hook on a page's master gain: `window.__korrinAudioTap()` connects an
// analyser and returns the level of its latest frame and the most voices pending at once.

export interface AudioTap {
  rms(): number;
  peakVoices(): number;
}

declare global {
  interface Window {
    __korrinAudioTap?: () => AudioTap;
  }
}

export function installAudioTap(
  context: () => AudioContext,
  master: () => AudioNode,
  peakVoices: () => number = () => 0,
): void {
  window.__korrinAudioTap = () => {
    const analyser = context().createAnalyser();
    analyser.fftSize = 2048;
    master().connect(analyser);
    const samples = new Float32Array(analyser.fftSize);
    return {
      rms() {
        analyser.getFloatTimeDomainData(samples);
        return Math.sqrt(samples.reduce((sum, value) => sum + value * value, 0) / samples.length);
      },
      peakVoices,
    };
  };
}
