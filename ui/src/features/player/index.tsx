// The selected song's side panel content (score view, preview and performance controls) and the
// autoplay page's header buttons. The panel stops its preview and performance when its song
// changes or it unmounts.
export { SongWorkbench, type SongWorkbenchProps } from './SongWorkbench';
export { KeyGuideButton } from './KeyGuide';
export { PlayerSettingsButton } from './PlayerSettings';
