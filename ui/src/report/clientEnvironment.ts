// What the program's `client_environment` command tells about the machine.

export interface RuntimeEntry {
  hive: 'HKLM' | 'HKLM32' | 'HKCU';
  version: string;
  location: string;
}

export interface AdapterEntry {
  name: string;
  provider: string;
  driverVersion: string;
}

export interface ClientEnvironment {
  arch: string;
  osProductName: string;
  osDisplayVersion: string;
  osBuild: string;
  osUbr: number | null;
  osEdition: string;
  osInstallationType: string;
  cpu: string;
  computerName: string;
  remoteSession: boolean;
  runningAsAdmin: boolean;
  textScaleFactor: number | null;
  webview2: RuntimeEntry[];
  edge: RuntimeEntry[];
  gpus: AdapterEntry[];
}

declare module '../bridge' {
  interface Commands {
    client_environment: [Record<string, never>, ClientEnvironment];
  }
}
