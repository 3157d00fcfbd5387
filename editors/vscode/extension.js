// The client side of the ZORVI extension: starts zorviLSP for `zorvi`
// documents and hands it the editor's requests (vscode-languageclient).
'use strict';

const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');

let client;

function activate(context) {
  const config = vscode.workspace.getConfiguration('zorvi');
  const command = config.get('server.path', 'zorviLSP');
  const serverOptions = {
    run: { command, transport: TransportKind.stdio },
    debug: { command, transport: TransportKind.stdio },
  };
  const clientOptions = {
    documentSelector: [{ language: 'zorvi' }],
    initializationOptions: { inlayHints: config.get('inlayHints.enabled', false) },
  };
  client = new LanguageClient('zorvi', 'ZORVI language server', serverOptions, clientOptions);
  context.subscriptions.push(client);
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
